#pragma once

#include <QString>

// Simplified and traditional Chinese, converted one character for one through OpenCC's character tables
// (STCharacters and TSCharacters, never the phrase tables: a phrase table rewrites words, and a published
// text must keep its length and its characters' places). The result always has the UTF-16 length of the
// text: a character whose counterpart would need another number of UTF-16 units is kept as it is.
//
// When the tables cannot be loaded the text comes back unchanged, *ok is false, and the work log has a red
// line naming the file.

QString ToTraditional(const QString &text, bool *ok = nullptr);
QString ToSimplified(const QString &text, bool *ok = nullptr);

// The folder that holds the tables (Debian's libopencc-data by default); ends with "/".
QString ChineseTableFolder();
// Points the conversion at another folder (tests use one without tables); empty restores the default.
void SetChineseTableFolder(const QString &folder);
