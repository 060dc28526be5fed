/*
 * Rewrites a text by replacing synonyms and then moving its paragraphs about, as a job another
 * thread can stop or read midway. The constructor cuts the text at MatchSeparator into values and
 * those into pieces; run() takes every piece through the synonym lines, then rejoins the text and
 * shuffles inside each value. Changes to the job's text are made under the lock given to run(), so
 * a caller holding that lock gets from text() the state between two passes.
 */
#include "run/rewritework.h"

#include "engine/text/text.h"
#include "run/synonympiece.h"

#include <QStringView>

#include <algorithm>
#include <optional>

namespace {

const QString DefaultWordSplit = QStringLiteral("=");

QStringView trimmedRight(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).unicode() <= u' ')
        --end;
    return line.left(end);
}

// For n of 0 or 1 the result is 0 and the generator is not advanced; this also keeps n - 1 from
// wrapping round when n is 0.
qsizetype drawBelow(RewriteRandom &random, qsizetype n)
{
    return n <= 1 ? 0 : qsizetype(std::uniform_int_distribution<quint64>(0, quint64(n) - 1)(random));
}

// Runs body while holding lock, when there is one.
template <typename Body> void underLock(std::mutex *lock, Body &&body)
{
    // The optional lets the guard outlive the if below, so the lock is held until body has
    // returned.
    std::optional<std::lock_guard<std::mutex>> guard;
    if (lock)
        guard.emplace(*lock);
    body();
}

} // namespace

QList<SynonymLine> ParseSynonymLines(const QString &synwords, const QString &wordsplit)
{
    const QString separator = wordsplit.isEmpty() ? DefaultWordSplit : wordsplit;
    QList<SynonymLine> lines;
    QStringView rest(synwords);
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest.at(end) != u'\r' && rest.at(end) != u'\n')
            ++end;
        const QStringView line = trimmedRight(rest.left(end));
        if (end < rest.size())
            end += rest.mid(end).startsWith(u"\r\n") ? 2 : 1;
        rest = rest.mid(end);
        // A line that starts with the separator has no old word to look for, so it is dropped like
        // one without a separator.
        if (line.isEmpty() || !line.contains(separator) || line.startsWith(separator))
            continue;
        QStringList parts;
        SplitText(line.toString(), separator, parts, true);
        if (parts.isEmpty())
            continue;
        // A line split into Big, large and huge is stored as the folded old word "big" with large
        // and huge to choose from.
        lines.append({foldCase(parts.takeFirst()), parts});
    }
    return lines;
}

QString DrawNewWord(const SynonymLine &line, RewriteRandom &random)
{
    // value(0) gives an empty string when the line has no new word, where at(0) would be out of
    // range.
    if (line.newWords.size() <= 1)
        return line.newWords.value(0);
    return line.newWords.at(drawBelow(random, line.newWords.size()));
}

// Tags are found in the folded copy but cut from the original, which relies on folding keeping
// every position. "a<P>b<br>c" gives "a", "<P>b" and "<br>c", so joining the parts restores the
// text.
QStringList SplitParagraphs(const QString &value)
{
    const QString folded = foldCase(value);
    QStringList parts;
    qsizetype partStart = 0;
    for (qsizetype at = folded.indexOf(u'<', 1); at >= 0; at = folded.indexOf(u'<', at + 1)) {
        const QStringView tag = QStringView(folded).mid(at);
        if (!tag.startsWith(u"<p") && !tag.startsWith(u"<br"))
            continue;
        parts << value.mid(partStart, at - partStart);
        partStart = at;
    }
    parts << value.mid(partStart);
    parts.removeAll(QString());
    return parts;
}

qint64 ShuffleMoveCount(qsizetype parts, int psortlevel)
{
    if (psortlevel <= 0 || parts < 2)
        return 0;
    // Compared by division first, so the product is only formed when it stays below parts.
    const qint64 rounds = qint64(parts) / 10 + 1;
    // With 25 parts there are 3 rounds: level 3 gives 9 moves, while level 10 exceeds 24 / 10 = 2
    // and is capped at 24.
    if (rounds > (qint64(parts) - 1) / psortlevel)
        return qint64(parts) - 1;
    return rounds * psortlevel;
}

qint64 ShuffleParts(QStringList &parts, qint64 moves, RewriteRandom &random, const std::atomic_bool &stop)
{
    const qsizetype count = parts.size();
    moves = std::min(moves, qint64(count) - 1);
    qint64 made = 0;
    for (; made < moves && !stop.load(std::memory_order_relaxed); ++made) {
        // The last part can be drawn too, and its neighbour then ends the list: of two parts,
        // drawing the first changes nothing and drawing the second swaps them.
        const QString part = parts.takeAt(drawBelow(random, count));
        // Drawn over the shortened list without its end: a moved part never becomes the last one.
        parts.insert(drawBelow(random, count - 1), part);
    }
    return made;
}

QString ShuffleValue(const QString &value, int psortlevel, RewriteRandom &random,
                     const std::atomic_bool &stop)
{
    QStringList parts = SplitParagraphs(value);
    if (parts.size() < 2)
        return value;
    ShuffleParts(parts, ShuffleMoveCount(parts.size(), psortlevel), random, stop);
    return parts.join(QString());
}

RewriteJob::RewriteJob(const QString &text, const QString &synwords, const QString &wordsplit, int psortlevel)
    : m_synwords(synwords), m_wordsplit(wordsplit), m_psortlevel(psortlevel)
{
    // Empty values are kept here, so text() puts back every separator of the source.
    for (const QString &value : text.split(MatchSeparator)) {
        QStringList pieces;
        SplitFixedWidth(value, int(SynonymPieceSize), pieces);
        m_values << pieces;
    }
}

RewriteJob::~RewriteJob() = default;

bool RewriteJob::run(RewriteRandom &random, const std::atomic_bool &stop, std::mutex *passLock)
{
    if (!m_synwords.isEmpty() && textSize() > 0)
        runSynonyms(random, stop, passLock);
    if (m_psortlevel > 0 && textSize() > 8 && !stop.load())
        runShuffle(random, stop, passLock);
    // A stop raised at any moment before this return makes the job count as not completed, even if
    // all its work was done.
    return !stop.load();
}

void RewriteJob::runSynonyms(RewriteRandom &random, const std::atomic_bool &stop, std::mutex *passLock)
{
    const QList<SynonymLine> lines = ParseSynonymLines(m_synwords, m_wordsplit);
    if (lines.isEmpty())
        return;
    for (qsizetype v = 0; v < m_values.size(); ++v) {
        for (qsizetype p = 0; p < m_values.at(v).size(); ++p) {
            if (stop.load())
                return;
            SynonymPiece piece(m_values.at(v).at(p));
            // From here until the piece is stored back, text() reads the local piece through
            // m_working and so includes the replacements already made.
            underLock(passLock, [&] {
                m_working = &piece;
                m_workingValue = v;
                m_workingPiece = p;
            });
            for (const SynonymLine &line : lines) {
                // This leaves only the inner loop: the piece must still be stored and m_working
                // cleared before the piece goes out of scope.
                if (stop.load(std::memory_order_relaxed))
                    break;
                // Drawn once per line and piece, so one piece gets the same new word throughout
                // while the next piece may get another.
                const QString newWord = DrawNewWord(line, random);
                underLock(passLock, [&] { piece.replaceAll(line.foldedOld, newWord); });
            }
            underLock(passLock, [&] {
                m_values[v][p] = piece.text();
                m_working = nullptr;
            });
        }
    }
}

// The shuffle sees the work text as the synonyms left it, split at "#-0-#" with empty values dropped.
void RewriteJob::runShuffle(RewriteRandom &random, const std::atomic_bool &stop, std::mutex *passLock)
{
    // Each value becomes a single piece, so a paragraph may run across the former piece borders
    // and index 0 exists for every value below.
    underLock(passLock, [&] {
        const QStringList values = text().split(MatchSeparator, Qt::SkipEmptyParts);
        m_values.clear();
        for (const QString &value : values)
            m_values << QStringList{value};
    });
    for (qsizetype v = 0; v < m_values.size() && !stop.load(); ++v)
        underLock(passLock,
                  [&] { m_values[v][0] = ShuffleValue(m_values.at(v).at(0), m_psortlevel, random, stop); });
}

// Takes no lock itself, because runShuffle calls it with the lock already held and a std::mutex
// cannot be locked twice by one thread.
QString RewriteJob::text() const
{
    QString out;
    out.reserve(textSize());
    for (qsizetype v = 0; v < m_values.size(); ++v) {
        if (v > 0)
            out += MatchSeparator;
        for (qsizetype p = 0; p < m_values.at(v).size(); ++p) {
            if (m_working && v == m_workingValue && p == m_workingPiece)
                out += m_working->text();
            else
                out += m_values.at(v).at(p);
        }
    }
    return out;
}

// Must count exactly what text() joins, including the piece in work: values of 3 and 4 characters
// with one "#-0-#" between them make 12.
qsizetype RewriteJob::textSize() const
{
    qsizetype size = m_values.isEmpty() ? 0 : (m_values.size() - 1) * MatchSeparator.size();
    for (qsizetype v = 0; v < m_values.size(); ++v)
        for (qsizetype p = 0; p < m_values.at(v).size(); ++p)
            size += m_working && v == m_workingValue && p == m_workingPiece ? m_working->size()
                                                                            : m_values.at(v).at(p).size();
    return size;
}
