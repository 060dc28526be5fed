/*
 * Tests a text against keyword lists cut from settings by MemoLines; FindKeyword does the search,
 * and TextHasKeyword adds that an empty list accepts any text.
 */
#include "run/keywords.h"

#include "engine/text/text.h"

bool TextHasKeyword(const QStringList &lines, const QString &text)
{
    if (lines.isEmpty())
        return true;
    QString found;
    return FindKeyword(lines, text, found);
}

bool FindKeyword(const QStringList &lines, const QString &text, QString &found)
{
    found.clear();
    for (const QString &line : lines) {
        if (!TrimAll(line).isEmpty() && FindText(line, text, false) > 0) {
            found = line;
            return true;
        }
    }
    return false;
}

QStringList MemoLines(const QString &column)
{
    QStringList lines = SplitLines(column);
    // Drops one empty last line at most; further blank lines before it stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
