#pragma once

// What the reader of the previous generation's Access files (the program ovmdbread beside OV3base) writes
// to its standard output, and the import reads back. A QDataStream of version Qt 6.0:
//   the marker;
//   for each table of the file (system tables left out): true, its name, whether its definition could be
//   read, the number of its columns (quint32, 0 when not) and their names, then for each row true and one
//   value per column, then false and whether the rows were read to their end; false after the last table.
// A value is its kind (qint8) and, for all but Null, the number or text.
// The reader exits with 0 once it has written all of it; any other end means the file could not be read.

#include <QDataStream>
#include <QtGlobal>

namespace LegacyReaderFormat {
inline constexpr quint32 Marker = 0x4f564d31; // "OVM1"
inline constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;

enum class ValueKind : qint8
{
    Null = 0,
    Integer = 1,
    Real = 2,
    Text = 3,
};
} // namespace LegacyReaderFormat
