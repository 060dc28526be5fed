#pragma once

#include <QString>
#include <QStringList>

// Plain string routines shared by the whole program. Positions are 1-based and count UTF-16 units, as the
// rules and settings count them. None of them throws.

// The text with every UTF-16 unit lower-cased on its own (a surrogate pair as one character), so that the
// folded copy has exactly the length of the text and a position in one is the same position in the other.
QString foldCase(const QString &text);

// 1-based position of the first occurrence of sub in text, 0 when absent; ignores case unless matchCase.
qsizetype FindText(const QString &sub, const QString &text, bool matchCase);
// Occurrences of sub in text, each search going on after the previous occurrence.
qsizetype CountText(const QString &sub, const QString &text, bool matchCase);
// Clears the list and fills it with the pieces between delimiters.
void SplitText(const QString &text, const QString &delimiter, QStringList &list, bool dropEmpty);
// The lines of a text broken by CR LF, LF or a lone CR: n breaks give n + 1 lines unless empty ones are
// skipped.
QStringList SplitLines(QStringView text, Qt::SplitBehavior behavior = Qt::KeepEmptyParts);
// True when the text holds, ignoring case, any of the blank-separated keywords; "<%space%>" inside a keyword
// stands for a blank.
bool ContainsKeyword(const QString &text, const QString &keywords);
// The text without control characters, blanks and ideographic blanks (U+3000) at both ends.
QString TrimAll(const QString &text);
// The first count UTF-16 units of the text, one fewer when the cut would end between the two halves of a
// surrogate pair: a cut never leaves half a character behind.
QString LeftWholeCharacters(const QString &text, qsizetype count);

QString ReplaceAllText(const QString &text, const QString &oldText, const QString &newText);
QString ReplaceAllNoCase(const QString &text, const QString &oldText, const QString &newText);
QString RemoveNulChars(const QString &text);
QString EnsurePrefix(const QString &text, const QString &prefix);
QString EnsureSuffix(const QString &text, const QString &suffix);
QString RemoveSuffix(const QString &text, const QString &suffix);
// Doubles every "'" for text shown between single quotes. Never use it to build a query: bind parameters.
QString SqlQuote(const QString &text);
// Sort order of configuration lines: lines naming the key "file" first, the further right it stands the
// earlier. Negative when line i comes first, positive when line j does, 0 when they rank alike.
int CompareFileLines(const QStringList &list, qsizetype i, qsizetype j);
// True when the folder exists or was created with its missing parents.
bool EnsureDir(const QString &path);

// Appends length / width + 1 pieces of the text of the given width; the last holds the rest (maybe empty).
void SplitFixedWidth(const QString &text, int width, QStringList &list);
// With more than one line, the lines become their integer values sorted ascending (not a number counts as 0).
void SortIntStrings(QStringList &lines);
// The integer part, plus 1 when the number has a positive fractional part.
qint64 RoundUp(double number);
