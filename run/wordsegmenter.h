#pragma once

#include "run/wordseguserdict.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class WordSegDictionary;

// One word of a segmented text: the word as it stands in the text, its tag as the dictionary gives it, and
// that tag folded into the tag table of the segmentation settings.
struct WordSegToken
{
    QString word;
    QString rawTag;
    QString tag;
};

// The tag of the settings' tag table for a dictionary tag: the table's own tags (n nr ns nt nz j i l s a ad
// an ag b c e f m o p q r t tg u v vg vd vn d dg y z x w) stay; any other becomes its longest prefix among
// them (nrt → nr, ng → n, uj → u, ...), and keeps itself when it has none (g, k, h). A run of ASCII letters
// and digits ("eng") is "m" when it is digits only.
QString FoldWordTag(const QString &rawTag, QStringView word);

// The segmenter: a prefix dictionary of words with their frequencies, the graph of dictionary words over
// each sentence and the route of highest probability through it. Unknown words are not guessed: a name the
// dictionary lacks falls apart into single characters. Runs of ASCII letters and digits come out as one
// word. Texts are segmented the way the data's own reference segmenter does without its hidden Markov model,
// word for word and tag for tag.
//
// Besides segmenting it extracts keywords (term frequency times the data's inverse document frequency) and
// keeps the user dictionary: words the user adds, which lie over the base words while the caller asks for
// them, saved beside the data.
class WordSegmenter
{
public:
    WordSegmenter();
    ~WordSegmenter();

    // Loads the data of the folder of dictFile: dictFile itself (word, frequency, tag per line), "idf.txt"
    // (word, weight per line) and the user dictionary "userdict.txt" when there is one. The base data of a
    // file loaded before is kept (it does not change while the program runs), so loading another folder over
    // the same files reads only its user dictionary. False, with lastError(), when the data cannot be used;
    // the segmenter is then unloaded.
    bool load(const QString &dictFile);
    void unload();
    bool isLoaded() const { return m_dict != nullptr; }
    QString dictFile() const { return m_dictFile; }
    QString userDictionaryFile() const;

    // The start and the end of one use. A use needs the data loaded; it costs nothing more.
    bool beginUse();
    void endUse() {}

    QList<WordSegToken> cut(QStringView text, bool useUserDictionary) const;
    // The `count` words weighing most, each once; equal weights keep the order of first occurrence.
    QStringList keywords(const QStringList &words, int count) const;

    // A user-dictionary line in force at once. False when the line holds no word.
    bool addUserWord(const QString &line);
    // False when the line's word is not in the user dictionary. A base word of the same spelling is back.
    bool deleteUserWord(const QString &line);
    // Writes the user dictionary in force to its file.
    bool saveUserDictionary();
    // Whether the user dictionary's file can be replaced at all (its folder is writable and nothing else
    // stands in its place), so that a long update does not find out only at its end.
    bool canWriteUserDictionary();
    // Saves the dictionary as the new user dictionary and then puts it in force; on a failed save nothing
    // changes.
    bool installUserDictionary(UserDictionary dictionary);
    const UserDictionary &userDictionary() const { return m_userWords; }

    QString lastError() const { return m_lastError; }

private:
    struct Span;
    void cutBlock(QStringView block, qsizetype offset, bool withUser, QList<Span> &spans) const;
    // Appends the words of the text to spans.
    void cutSpans(QStringView text, bool withUser, QList<Span> &spans) const;
    qint64 suggestedFrequency(const QString &word, quint32 node) const;
    void applyUserWord(const UserWordLine &line);
    void putUserDictionaryInForce(UserDictionary dictionary);
    bool writeUserDictionary(const UserDictionary &dictionary);
    bool loadUserDictionary();
    bool fail(const QString &reason);

    std::unique_ptr<WordSegDictionary> m_dict;
    QString m_dictFile;
    QString m_baseKey; // the canonical paths of the base files now loaded
    UserDictionary m_userWords;
    int m_tagX = 0;
    int m_tagEng = 0;
    QString m_lastError;
};
