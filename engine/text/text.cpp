/*
 * General helpers for searching, splitting, trimming, replacing and sorting text, plus one that
 * creates folders. The case-insensitive functions share foldCase and rely on its result having the
 * same length as its input, so that a position found in the folded copy also holds in the
 * original.
 */
#include "engine/text/text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

// Lower-cases character by character and never changes the length, unlike QString::toLower, whose
// full case mapping may lengthen text. ReplaceAllNoCase cuts the original at positions found in
// the folded copy, so this must stay so.
QString foldCase(const QString &text)
{
    QString folded = text;
    QChar *data = folded.data();
    const qsizetype size = folded.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i].unicode();
        if (unit < 0x80) {
            if (unit >= 'A' && unit <= 'Z')
                data[i] = QChar(char16_t(unit + 32));
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < size && data[i + 1].isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(unit, data[i + 1].unicode()));
            // A lower-case form that no longer needed two units would shorten the text, so such a
            // pair is left as it is.
            if (QChar::requiresSurrogates(lower)) {
                data[i] = QChar(QChar::highSurrogate(lower));
                data[i + 1] = QChar(QChar::lowSurrogate(lower));
            }
            ++i;
            continue;
        }
        data[i] = QChar(QChar::toLower(unit));
    }
    return folded;
}

qsizetype FindText(const QString &sub, const QString &text, bool matchCase)
{
    if (sub.isEmpty())
        return 0;
    // Positions count from 1 and 0 means not found, so indexOf's -1 becomes 0: "B" in "abc"
    // without case gives 2.
    const qsizetype at = matchCase ? text.indexOf(sub) : foldCase(text).indexOf(foldCase(sub));
    return at + 1;
}

qsizetype CountText(const QString &sub, const QString &text, bool matchCase)
{
    if (sub.isEmpty())
        return 0;
    const QString haystack = matchCase ? text : foldCase(text);
    const QString needle = matchCase ? sub : foldCase(sub);
    qsizetype count = 0;
    // The search resumes after the whole match, so matches do not overlap: "aa" occurs once in
    // "aaa".
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.size()))
        ++count;
    return count;
}

void SplitText(const QString &text, const QString &delimiter, QStringList &list, bool dropEmpty)
{
    // Cleared before text is read, so text must not refer to an element of list.
    list.clear();
    const auto behaviour = dropEmpty ? Qt::SkipEmptyParts : Qt::KeepEmptyParts;
    if (delimiter.isEmpty()) {
        if (!(dropEmpty && text.isEmpty()))
            list << text;
        return;
    }
    list = text.split(delimiter, behaviour, Qt::CaseSensitive);
}

QStringList SplitLines(QStringView text, Qt::SplitBehavior behavior)
{
    QStringList lines;
    const auto take = [&](QStringView line) {
        if (!line.isEmpty() || behavior == Qt::KeepEmptyParts)
            lines << line.toString();
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        take(text.sliced(start, i - start));
        // CR LF counts as one break, while a lone CR or LF is a break of its own.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The rest after the last break is a line too: with KeepEmptyParts "a\r\nb\n" gives "a", "b"
    // and "", and empty text gives one empty line.
    take(text.sliced(start));
    return lines;
}

// One matching keyword is enough, and a blank list matches nothing. Blanks separate the keywords,
// so a blank inside one is written <%space%>: "red<%space%>car bus" looks for "red car" or "bus".
bool ContainsKeyword(const QString &text, const QString &keywords)
{
    const QString folded = foldCase(text);
    for (const QString &keyword : keywords.split(u' ', Qt::SkipEmptyParts)) {
        const QString wanted =
            foldCase(ReplaceAllNoCase(keyword, QStringLiteral("<%space%>"), QStringLiteral(" ")));
        if (folded.contains(wanted))
            return true;
    }
    return false;
}

namespace {
bool isTrimmed(QChar c)
{
    // Control characters, the blank and the full-width ideographic space U+3000; other Unicode
    // blanks such as the no-break space stay.
    return c.unicode() <= 0x20 || c.unicode() == 0x3000;
}
} // namespace

QString TrimAll(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString LeftWholeCharacters(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    if (count >= text.size())
        return text;
    // A cut between the halves of a surrogate pair moves back by one, so the result can be shorter
    // than count: one unit of a lone emoji gives empty text.
    if (text.at(count - 1).isHighSurrogate() && text.at(count).isLowSurrogate())
        --count;
    return text.left(count);
}

namespace {

// Replaces every occurrence of needle found in haystack (a copy of text of the same length), copying the
// kept pieces from text itself.
QString replaceFound(const QString &text, const QString &haystack, const QString &needle,
                     const QString &newText)
{
    qsizetype at = haystack.indexOf(needle);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    // needle must not be empty, or the position would never advance; both callers return early for
    // that. Inserted text is not searched again, so replacing "a" with "aa" ends.
    for (; at >= 0; at = haystack.indexOf(needle, at + needle.size())) {
        out += QStringView(text).mid(copied, at - copied);
        out += newText;
        copied = at + needle.size();
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString ReplaceAllText(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    return replaceFound(text, text, oldText, newText);
}

QString ReplaceAllNoCase(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty() || text.isEmpty())
        return text;
    return replaceFound(text, foldCase(text), foldCase(oldText), newText);
}

QString RemoveNulChars(const QString &text)
{
    if (!text.contains(QChar(u'\0')))
        return text;
    QString out = text;
    out.remove(QChar(u'\0'));
    return out;
}

QString EnsurePrefix(const QString &text, const QString &prefix)
{
    // Empty text stays empty instead of becoming the bare prefix; EnsureSuffix does the same.
    if (text.isEmpty() || text.startsWith(prefix))
        return text;
    return prefix + text;
}

QString EnsureSuffix(const QString &text, const QString &suffix)
{
    if (text.isEmpty() || text.endsWith(suffix))
        return text;
    return text + suffix;
}

QString RemoveSuffix(const QString &text, const QString &suffix)
{
    if (suffix.isEmpty() || !text.endsWith(suffix))
        return text;
    return text.left(text.size() - suffix.size());
}

QString SqlQuote(const QString &text)
{
    // Only doubles the quotes inside, "O'Neil" giving "O''Neil"; the enclosing quotes are left to
    // the caller.
    return ReplaceAllText(text, QStringLiteral("'"), QStringLiteral("''"));
}

// Orders lines containing "file" in its double quotes before those without, and among them the one
// where it stands further right first: position 12 comes before position 3. An index outside the
// list counts as an empty line.
int CompareFileLines(const QStringList &list, qsizetype i, qsizetype j)
{
    static const QString key = QStringLiteral("\"file\"");
    const qsizetype a = list.value(i).indexOf(key);
    const qsizetype b = list.value(j).indexOf(key);
    if (a >= 0 && b < 0)
        return -1;
    if (a < 0 && b >= 0)
        return 1;
    if (a >= 0 && b >= 0 && a != b)
        return a > b ? -1 : 1;
    return 0;
}

bool EnsureDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    // The folder is looked at again after mkpath, so true means that it exists now.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

void SplitFixedWidth(const QString &text, int width, QStringList &list)
{
    width = qMax(width, 1);
    // One piece more than the full widths, so the last holds the remainder and may be empty:
    // "abcde" by 2 gives "ab", "cd", "e", and "abcd" ends with "". Pieces are appended to what
    // list already holds.
    const qsizetype pieces = text.size() / width + 1;
    for (qsizetype i = 0; i < pieces; ++i)
        list << text.mid(i * width, width);
}

qint64 RoundUp(double number)
{
    const double whole = std::trunc(number);
    // Truncation already rounds negative numbers up, so only a positive remainder adds 1: 2.1
    // gives 3, -1.5 gives -1.
    return qint64(whole) + (number - whole > 0 ? 1 : 0);
}

void SortIntStrings(QStringList &lines)
{
    if (lines.size() <= 1)
        return;
    QList<qint64> numbers;
    numbers.reserve(lines.size());
    for (const QString &line : std::as_const(lines)) {
        bool ok = false;
        const qint64 number = TrimAll(line).toLongLong(&ok);
        // Lines that are not whole numbers count as 0 and are written back as such: "10", "x", "
        // 9" becomes "0", "9", "10". A list of one line returns earlier and keeps its text.
        numbers << (ok ? number : 0);
    }
    std::stable_sort(numbers.begin(), numbers.end());
    for (qsizetype i = 0; i < numbers.size(); ++i)
        lines[i] = QString::number(numbers.at(i));
}
