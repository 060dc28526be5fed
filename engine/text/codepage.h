#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The one layer through which text becomes bytes in a code page and back. Code pages are the Windows
// numbers that rules and settings store (936, 65001, 1252, ...); ICU converters do the work.
namespace CodePage {

constexpr int Utf8 = 65001;
constexpr int Ansi = 936; // what the program treats as the system's ANSI code page

// The ICU converter name for a code page, or an empty string when no converter here serves it.
QByteArray converterName(int codePage);
bool isSupported(int codePage);

// Strict conversions fail (ok = false, empty result) on bytes or characters the code page cannot carry;
// lenient ones substitute (U+FFFD when decoding, the converter's substitute byte when encoding).
QString decode(const QByteArray &bytes, int codePage, bool strict, bool *ok = nullptr);
QByteArray encode(const QString &text, int codePage, bool strict, bool *ok = nullptr);

// Called with where a broken byte sequence starts in the bytes (-1 when the converter does not tell) and
// its length.
using BrokenSequenceVisitor = std::function<void(qsizetype start, qsizetype length)>;
// Lenient decoding that shows the visitor every byte sequence it replaced, in order.
QString decode(const QByteArray &bytes, int codePage, const BrokenSequenceVisitor &brokenAt,
               bool *ok = nullptr);

} // namespace CodePage
