#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <random>

class SynonymPiece;

// The work of one synonym rewrite, apart from the thread that runs it: the synonym lines replace words
// (case ignored, in line order) and the paragraph shuffle moves paragraphs of each value around.

// The rewriter's own random generator. It belongs to the worker thread alone, so it never touches the
// program's generator.
using RewriteRandom = std::mt19937_64;

// Between several values of one data item.
inline const QString MatchSeparator = QStringLiteral("#-0-#");
// The synonym lines run over a value in pieces of this many characters; a word across two pieces is not
// replaced.
constexpr qsizetype SynonymPieceSize = 100000;

struct SynonymLine
{
    QString foldedOld;    // the old word, case-folded
    QStringList newWords; // none: delete the old word; several: one drawn per piece
};

// The usable lines of a synonym list: lines end at CR LF, LF or CR and lose their trailing blanks; a line
// that is empty, lacks the separator or begins with it is skipped; the rest split at the separator with
// empty parts dropped. An empty separator means "=".
QList<SynonymLine> ParseSynonymLines(const QString &synwords, const QString &wordsplit);

// The word that replaces a line's old word in one piece.
QString DrawNewWord(const SynonymLine &line, RewriteRandom &random);

// A value cut before every "<p" and "<br" (any case), empty parts dropped: the text before the first such
// tag, then one part per tag.
QStringList SplitParagraphs(const QString &value);
// How many moves the shuffle makes on a value of that many parts: (parts div 10 + 1) x level, at most
// parts - 1, none for a level of 0 or below. Computed in 64 bits: the level comes from a rule and may be
// anything.
qint64 ShuffleMoveCount(qsizetype parts, int psortlevel);
// Makes up to moves moves (stopping early on stop): a part taken at a random place is put back at a random
// place over the shortened list, never last. Returns the moves made.
qint64 ShuffleParts(QStringList &parts, qint64 moves, RewriteRandom &random, const std::atomic_bool &stop);
QString ShuffleValue(const QString &value, int psortlevel, RewriteRandom &random,
                     const std::atomic_bool &stop);

// One rewrite job. Each value between "#-0-#" is rewritten on its own, so a synonym line never breaks a
// separator, and the values are joined again afterwards.
class RewriteJob
{
public:
    RewriteJob(const QString &text, const QString &synwords, const QString &wordsplit, int psortlevel);
    ~RewriteJob();
    RewriteJob(const RewriteJob &) = delete;
    RewriteJob &operator=(const RewriteJob &) = delete;

    // Runs the synonyms and then the shuffle, ending early once stop is set; false when stop cut it short.
    // When passLock is given it is held around every pass (one synonym line over one piece, or the shuffle
    // of one value) and nowhere else, so another thread that takes it waits for one pass at most and may
    // then read text().
    bool run(RewriteRandom &random, const std::atomic_bool &stop, std::mutex *passLock = nullptr);

    // The text as far as the job got: pieces not reached yet as they were given.
    QString text() const;

private:
    void runSynonyms(RewriteRandom &random, const std::atomic_bool &stop, std::mutex *passLock);
    void runShuffle(RewriteRandom &random, const std::atomic_bool &stop, std::mutex *passLock);
    qsizetype textSize() const;

    QString m_synwords;
    QString m_wordsplit;
    int m_psortlevel;
    QList<QStringList> m_values; // the work text: its values, each in pieces
    const SynonymPiece *m_working = nullptr;
    qsizetype m_workingValue = -1;
    qsizetype m_workingPiece = -1;
};
