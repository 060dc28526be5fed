#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The pieces of the pinyin table generator (ovmkpinyin), apart from its main so tests can drive them on
// small data of their own.

// One kMandarin value made toneless: tone marks dropped, "ü" written "v" except in "lüe" and "nüe", which
// stay "lue" and "nue". Empty when anything but the letters a to z would be left.
QString TonelessSyllable(const QString &reading);

// The first kMandarin reading of every character of a Unihan_Readings text, toneless, by code point.
QHash<char32_t, QString> ParseMandarinReadings(const QByteArray &unihanText);

// Readings the program gives on purpose where the data reads otherwise, by code point.
const QHash<char32_t, QString> &PinyinOverrides();

// The syllable of one character: its override, else its reading, else (for a compatibility ideograph) the
// reading of its canonical form; empty when it has none.
QString SyllableOf(char32_t character, const QHash<char32_t, QString> &readings);

// The table as the program carries it: the syllables in alphabetical order (index 0 is the empty "none")
// and the grid of GBK codes, row lead - 0x81, column trail - 0x40, each the index of its syllable.
struct PinyinTableData
{
    QStringList syllables;
    std::vector<quint16> grid;
};

constexpr int PinyinGridRows = 126;    // lead bytes 0x81 to 0xFE
constexpr int PinyinGridColumns = 191; // trail bytes 0x40 to 0xFE

// Fills the grid through the program's own code-page layer: every double-byte GBK code that decodes to one
// character gets that character's syllable.
PinyinTableData BuildPinyinTable(const QHash<char32_t, QString> &readings);

// The C++ source that defines the table (see engine/text/pinyintable.h); notice is copied into its head
// comment line by line.
QByteArray PinyinTableSource(const PinyinTableData &table, const QByteArray &notice);

// The licence lines at the head of a Unicode data file (its leading comment block up to the first blank
// comment line after the copyright).
QByteArray UnicodeNotice(const QByteArray &unihanText);

// Reads a file that may be compressed (bzip2, gzip, xz) as it is stored by the unicode-data package.
bool ReadPossiblyCompressedFile(const QString &path, QByteArray &contents, QString &error);
