#pragma once

#include <QString>
#include <QStringList>

// Keyword lists of an intermediate rule (title keywords, words to refuse), one keyword a line. A line counts
// only when it is not blank after trimming; it is searched as written, blanks included, ignoring case.

// True when the list is empty or some counting line occurs in the text.
bool TextHasKeyword(const QStringList &lines, const QString &text);
// True with the first counting line that occurs in the text as found; false, and found empty, otherwise.
bool FindKeyword(const QStringList &lines, const QString &text, QString &found);

// The lines of a multi-line setting (keywords, list addresses): a final line break ends the last line rather
// than starting an empty one, so a text ending in CR LF has as many lines as it shows.
QStringList MemoLines(const QString &column);
