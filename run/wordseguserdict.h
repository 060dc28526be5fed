#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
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
    bool contains(const QString &word) const { return m_index.contains(word); }
    qsizetype size() const { return m_index.size(); }
    bool isEmpty() const { return m_index.isEmpty(); }
    // The entries in order.
    std::vector<UserWordLine> entries() const;

    // The file text: one line per entry, each ended by CR LF.
    QString text() const;

private:
    std::vector<std::optional<UserWordLine>> m_lines; // removed entries leave a gap
    QHash<QString, size_t> m_index;
};
