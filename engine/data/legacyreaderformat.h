#pragma once

// What the reader of the previous generation's Access files (the program ovmdbread beside OV3base) writes
// to its standard output, and the import reads back. A QDataStream of version Qt 6.0:
//   the marker;
//   for each table of the file (system tables left out; a name listed again, whatever its case, only the
//   first time): true, its name and a qint32: Own when its definition and rows follow, or else the place
//   (from 0, among the tables written before) of the table whose definition and rows it shares, for a name
//   that lists a table already written. Its own: whether its definition could be read, the number of its
//   columns (quint32, 0 when not) and their names, then for each row true and one value per column, then
//   false and whether the rows were read to their end;
//   false after the last table.
// A value is its kind (qint8) and, for all but Null, the number or text.
// The reader exits with 0 once it has written all of it; any other end means the file could not be read.
// A file's catalog may list one table many times: its rows are written once, whatever it is called.

#include <QDataStream>
#include <QtGlobal>

namespace LegacyReaderFormat {
inline constexpr quint32 Marker = 0x4f564d32; // "OVM2"
inline constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;
// Before a table's definition: its own follows.
inline constexpr qint32 Own = -1;

enum class ValueKind : qint8
{
    Null = 0,
    Integer = 1,
    Real = 2,
    Text = 3,
};
} // namespace LegacyReaderFormat
