#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>
#include <vector>

// The lines of a dictionary text split at CR LF, LF or CR (a file written on Windows would otherwise leave a
// CR on every word, which then never matches); a line break at the very end gives no empty last line.
QStringList DictionaryLines(const QString &text);

// One line of a user dictionary: "word", "word tag", "word frequency" or "word frequency tag", fields
// separated by blanks. Without a tag the word is a noun ("n"): never "x", which segmentation always drops,
// so the user's words would vanish. Without a frequency the segmenter gives the word the one that keeps it
// whole.
struct UserWordLine
{
    QString word;
    std::optional<qint64> frequency;
    QString tag;

    // The line in the form the segmenter's own file keeps.
    QString text() const;
};

// Nothing for a blank line or one that is not of those forms (more than three fields, a frequency that is
// not a number, a tag that is not letters).
std::optional<UserWordLine> ParseUserWordLine(QStringView line);

// The user's words in the order they were first given; a word given again replaces its entry in place.
class UserDictionary
{
public:
    void add(const UserWordLine &line);
    bool remove(const QString &word);
    bool contains(const QString &word) const { return m_index.count(word) > 0; }
    qsizetype size() const { return qsizetype(m_index.size()); }
    bool isEmpty() const { return m_index.empty(); }
    // The entries in order.
    std::vector<UserWordLine> entries() const;
    template <typename F> void forEach(F &&f) const
    {
        for (const auto &line : m_lines)
            if (line)
                f(*line);
    }
    void reserve(qsizetype size)
    {
        m_lines.reserve(size_t(size));
        m_index.reserve(size_t(size));
    }
    // The characters of all words together.
    qsizetype characters() const { return m_characters; }

    // The file text: one line per entry, each ended by CR LF.
    QString text() const;

private:
    // A plain hash over the UTF-16 units: a million words are hashed on every update.
    struct WordHash
    {
        size_t operator()(const QString &word) const noexcept;
    };
    std::vector<std::optional<UserWordLine>> m_lines; // removed entries leave a gap
    std::unordered_map<QString, size_t, WordHash> m_index;
    qsizetype m_characters = 0;
};
