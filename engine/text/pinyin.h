#pragma once

#include <QString>

// Chinese text to toneless pinyin, by each character's GBK code (the program's ANSI code page).
namespace PinyinFlag {
constexpr int WholeSyllable = 1; // a read character gives its whole syllable; clear: its first letter
constexpr int DropUnread = 2;    // drop double-byte characters without a syllable and GBK rows 0xA2, 0xA3,
                                 // 0xA6; clear: keep them unchanged
constexpr int KeepAllSingleByte = 4; // keep every other character; clear: only the blank, digits and ASCII
                                     // letters
} // namespace PinyinFlag

// Syllables are appended without separator ("中文" gives "zhongwen" with flags 5). With upper the syllables
// and the kept double-byte characters are upper-cased by the user's locale. Negative flags give an empty
// text. Characters GBK cannot carry (emoji, hanzi beyond the BMP, lone surrogates) count as single-byte
// ones and never end the conversion.
QString ToPinyin(const QString &text, int flags, bool upper);

// The syllable of one GBK double-byte code, lower case; empty when it has none.
QString PinyinSyllableOfGbk(quint16 code);
// The GBK double-byte code of a character through the program's GBK converter; 0 when the character is not
// a double-byte one there.
quint16 GbkDoubleByteCode(char16_t character);
