#pragma once

// The pinyin table, made at build time by tools/ovmkpinyin from the Unihan readings (Unicode data under the
// Unicode licence, see the generated source's head).

// Toneless syllables in alphabetical order, lower case; index 0 is the empty "no syllable".
extern const char *const PinyinSyllables[];
extern const int PinyinSyllableCount;
// One entry per GBK double-byte code: row lead - 0x81 (126 rows), column trail - 0x40 (191 columns); each
// the index of the character's syllable, 0 for none.
extern const unsigned short PinyinGrid[];
