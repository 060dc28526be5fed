#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The updater's own text routines. None of them throws; each answers with its neutral result (an unchanged
// text, an empty list, 0) where it cannot do its work.
namespace ovrs {

// Every occurrence of search, found left to right without overlapping and compared exactly, replaced. An
// empty search text finds nothing: the text comes back unchanged.
QString FastReplaceAll(const QString &text, const QString &search, const QString &replacement);
QByteArray FastReplaceAll(const QByteArray &text, const QByteArray &search, const QByteArray &replacement);

// The 1-based position of the first occurrence of search in text, 0 when there is none (or search is
// empty); case is ignored unless exact. The byte form folds ASCII letters only.
qsizetype PosText(const QString &search, const QString &text, bool exact);
qsizetype PosText(const QByteArray &search, const QByteArray &text, bool exact);

// The pieces between the occurrences of separator, appended to list; empty pieces are dropped. An empty
// separator gives the text as one piece.
void SplitByText(const QString &text, const QString &separator, QStringList &list);

// The bytes without NUL bytes, each UTF-8 no-break space (C2 A0) a plain blank.
QByteArray CleanText(const QByteArray &text);
// The same on decoded text: NUL characters removed, U+00A0 a plain blank.
QString CleanText(const QString &text);

// "&amp;" to "&", then "&lt;", "&gt;", "&quot;" and "&apos;" to their characters, exactly and in this
// order, so a text escaped twice comes out plain.
QString UnescapeXml(const QString &text);

} // namespace ovrs
