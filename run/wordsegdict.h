#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

// The word-segmentation dictionary: every word of the base data (word, frequency, part-of-speech tag; a
// keyword weight) and the user's own words, in one prefix tree. The segmenter walks the tree from each
// character of a sentence, so a prefix that leads nowhere ends the walk at once.
//
// User words lie over the base entries without replacing them: a lookup asks whether the user dictionary
// is in use, and taking a user word away brings the base entry back untouched.
class WordSegDictionary
{
public:
    using Node = quint32;
    static constexpr Node Root = 0;
    static constexpr Node NoNode = 0; // the root is nobody's child, so 0 can mean "none" for children
    static constexpr int NoTag = 0;

    WordSegDictionary();

    // Reads the base words ("word frequency tag" per line, UTF-8) and the keyword weights ("word weight"
    // per line). False, with the reason in *error, when a file is missing, unreadable, holds a line that is
    // not of that form, or holds no entry at all.
    bool loadBase(const QString &dictFile, const QString &idfFile, QString *error);

    Node child(Node node, char16_t ch) const;
    // The child when it belongs to the base data, NoNode otherwise. For a walk that looks at the base words
    // alone this is the same as child(): every node the user's words added lies after the base nodes, so
    // no base word lies below it. Most such walks ask for an edge the base data lacks, and a small filter of
    // the base edges answers that without touching the tree's large table.
    Node baseChild(Node node, char16_t ch) const;
    // The node of a whole word, or NoNode when the tree has no such path.
    Node find(QStringView word) const;
    // The node of a word, creating the missing part of its path.
    Node insert(QStringView word);
    // Starts bringing into the cache what inserting the word and walking its base words will read, so that a
    // caller working through many words can ask for a word a few places ahead.
    void prefetch(QStringView word) const;

    // What the route sees: the frequency (0 for a mere prefix) and the tag of a node, with or without the
    // user's words.
    qint64 frequency(Node node, bool withUser) const;
    int tag(Node node, bool withUser) const;
    qint64 total(bool withUser) const { return withUser ? m_baseTotal + m_userTotal : m_baseTotal; }

    // Tags by number; numbers are stable for the life of the dictionary.
    int tagId(QStringView name);
    const QString &tagName(int id) const { return m_tagNames.at(id); }

    // The keyword weight of a word; the median weight for a word the data does not weigh.
    double idf(QStringView word) const;
    double medianIdf() const { return m_medianIdf; }

    // Room for that many more nodes without the table growing on the way.
    void reserveNodes(size_t more);

    void setUserWord(Node node, qint64 frequency, int tag);
    void clearUserWord(Node node);
    void clearUserWords();
    bool isUserWord(Node node) const { return m_nodes[node].user; }

private:
    struct Entry
    {
        qint64 userFrequency = 0;
        quint32 idf = NoIdf;
        qint32 frequency = 0;
        quint16 tag = NoTag;
        quint16 userTag = NoTag;
        bool user = false;
    };
    // One edge of the tree. The key lies in the slot itself, so a lookup touches one place in memory.
    struct Slot
    {
        quint32 parent = 0;
        quint32 child = 0; // 0: empty
        char16_t ch = 0;
    };
    static constexpr quint32 NoIdf = 0xFFFFFFFFu;

    bool loadWords(const QString &text, QString *error, const QString &fileName);
    bool loadWeights(const QString &text, QString *error, const QString &fileName);
    Node childOrInsert(Node node, char16_t ch);
    void buildBaseEdgeFilter();
    quint64 baseEdgeBits(quint32 parent, char16_t ch, size_t *word) const;
    quint64 slotOf(quint32 parent, char16_t ch) const;
    void resizeSlots(int bits);

    std::vector<Entry> m_nodes;
    // Every walk starts at the root: its children by character, in a table small enough to stay in cache.
    std::vector<Node> m_rootChildren;
    std::vector<Slot> m_slots; // the other edges: open addressing over (parent, character), at most half full
    quint64 m_slotMask = 0;
    int m_slotBits = 0;
    Node m_baseNodes = 0;                  // nodes below this number were made by the base data
    std::vector<quint64> m_baseEdgeFilter; // two bits per base edge; no false "absent"
    int m_baseEdgeFilterBits = 0;
    std::vector<double> m_weights;
    double m_medianIdf = 0;
    qint64 m_baseTotal = 0;
    qint64 m_userTotal = 0;
    std::vector<Node> m_userNodes; // may name a node again after it was cleared; `user` tells
    std::vector<QString> m_tagNames;
};
