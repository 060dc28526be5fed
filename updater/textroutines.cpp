/*
 * Replaces, finds, splits and cleans text for the updater, on decoded strings and on raw bytes.
 * Replacement works in two passes: the first collects the match positions, the second builds the
 * result from them, so replaced text is not searched again within one call. CleanText and
 * UnescapeXml are chains of such calls, where a later call does see what an earlier one produced.
 */
#include "updater/textroutines.h"

#include <QList>

namespace ovrs {

namespace {

// The positions of the non-overlapping occurrences, left to right.
template <typename Text> QList<qsizetype> occurrences(const Text &text, const Text &search)
{
    QList<qsizetype> found;
    // An empty search text matches at every position and would advance the loop below by 0, so it
    // would not end.
    if (search.isEmpty())
        return found;
    // The search goes on behind the whole match: "aa" in "aaa" is found at 0 only, in "aaaa" at 0
    // and 2.
    for (qsizetype at = text.indexOf(search); at >= 0; at = text.indexOf(search, at + search.size()))
        found.append(at);
    return found;
}

// One allocation of the result's final length, then the pieces between the occurrences and the
// replacements copied in order.
template <typename Text>
Text replaceAt(const Text &text, const QList<qsizetype> &found, qsizetype searchLength,
               const Text &replacement)
{
    if (found.isEmpty())
        return text;
    // Signed arithmetic, as a replacement may be shorter: "a&amp;b" with "&amp;" to "&" gives 7 +
    // 1 * (1 - 5) = 3.
    const qsizetype length = text.size() + found.size() * (replacement.size() - searchLength);
    Text result;
    if (length <= 0)
        return result;
    result.reserve(length);
    qsizetype from = 0;
    for (const qsizetype at : found) {
        result.append(text.constData() + from, at - from);
        result.append(replacement);
        from = at + searchLength;
    }
    result.append(text.constData() + from, text.size() - from);
    return result;
}

} // namespace

QString FastReplaceAll(const QString &text, const QString &search, const QString &replacement)
{
    return replaceAt(text, occurrences(text, search), search.size(), replacement);
}

QByteArray FastReplaceAll(const QByteArray &text, const QByteArray &search, const QByteArray &replacement)
{
    return replaceAt(text, occurrences(text, search), search.size(), replacement);
}

qsizetype PosText(const QString &search, const QString &text, bool exact)
{
    if (search.isEmpty())
        return 0;
    // indexOf counts from 0 and gives -1 for no match, so adding 1 yields both the 1-based
    // position and the 0.
    return text.indexOf(search, 0, exact ? Qt::CaseSensitive : Qt::CaseInsensitive) + 1;
}

qsizetype PosText(const QByteArray &search, const QByteArray &text, bool exact)
{
    if (search.isEmpty())
        return 0;
    if (exact)
        return text.indexOf(search) + 1;
    return text.toLower().indexOf(search.toLower()) + 1;
}

void SplitByText(const QString &text, const QString &separator, QStringList &list)
{
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            list.append(text);
        return;
    }
    for (const QString &piece : text.split(separator, Qt::SkipEmptyParts))
        list.append(piece);
}

QByteArray CleanText(const QByteArray &text)
{
    // The NUL is built by count because a literal "\0" would make an empty, matchless search text.
    // NULs go first, so a C2 A0 pair split by one is still joined and replaced.
    return FastReplaceAll(FastReplaceAll(text, QByteArray(1, '\0'), QByteArray()), QByteArray("\xC2\xA0"),
                          QByteArray(" "));
}

QString CleanText(const QString &text)
{
    return FastReplaceAll(FastReplaceAll(text, QString(QChar(0)), QString()), QString(QChar(0xA0)),
                          QStringLiteral(" "));
}

QString UnescapeXml(const QString &text)
{
    // Ampersands must come first: "&amp;lt;" becomes "&lt;" here and "<" in the next step.
    QString result = FastReplaceAll(text, QStringLiteral("&amp;"), QStringLiteral("&"));
    result = FastReplaceAll(result, QStringLiteral("&lt;"), QStringLiteral("<"));
    result = FastReplaceAll(result, QStringLiteral("&gt;"), QStringLiteral(">"));
    result = FastReplaceAll(result, QStringLiteral("&quot;"), QStringLiteral("\""));
    return FastReplaceAll(result, QStringLiteral("&apos;"), QStringLiteral("'"));
}

} // namespace ovrs
