#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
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
    UserDictionary() = default;
    UserDictionary(const UserDictionary &) = default;
    UserDictionary &operator=(const UserDictionary &) = default;
    // A dictionary moved from is empty.
    UserDictionary(UserDictionary &&other) noexcept { *this = std::move(other); }
    UserDictionary &operator=(UserDictionary &&other) noexcept;

    void add(UserWordLine line);
    bool remove(const QString &word);
    bool contains(const QString &word) const { return findSlot(word, hashOf(word)).second != 0; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The entries in order.
    std::vector<UserWordLine> entries() const;
    template <typename F> void forEach(F &&f) const
    {
        for (const auto &line : m_lines)
            if (line)
                f(*line);
    }
    void reserve(qsizetype size);
    // The characters of all words together.
    qsizetype characters() const { return m_characters; }

    // The file text: one line per entry, each ended by CR LF.
    QString text() const;

private:
    // The index of the words: open addressing with linear probing, at most half full. A slot keeps the
    // word's hash beside its line, so a probe compares words only when the hashes agree; a million words are
    // indexed on every update, and a slot of its own for each keeps them all in one block of memory.
    struct Slot
    {
        quint32 hash = 0;
        quint32 line = 0; // the entry's place in m_lines plus one; 0: empty
    };
    static quint32 hashOf(QStringView word);
    size_t homeOf(quint32 hash) const;
    // The slot holding the word, or the empty slot where it would go; its line (0 when absent).
    std::pair<size_t, quint32> findSlot(QStringView word, quint32 hash) const;
    void rehash(size_t wanted);

    std::vector<std::optional<UserWordLine>> m_lines; // removed entries leave a gap
    std::vector<Slot> m_slots;
    int m_slotBits = 0;
    qsizetype m_size = 0;
    qsizetype m_characters = 0;
};
