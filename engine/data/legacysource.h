#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

// The settings of the previous generation (OV2), read table by table: its columns, then its rows. Two
// kinds of file hold them: the Microsoft Access file that generation kept (read through mdbtools in a
// child process, read only, system tables left out), and an SQLite file with the same tables and columns
// (what a converted copy looks like). Tables are found without regard to case. Values come as the file stores
// them: text as text, numbers as numbers, Yes/No as 0 or 1, NULL as an invalid QVariant.
class LegacySource
{
public:
    using RowCallback = std::function<bool(const QVariantList &values)>;

    virtual ~LegacySource() = default;

    // The table's columns in their stored order; nullopt when the file has no such table.
    virtual std::optional<QStringList> columns(const QString &table) = 0;
    // Hands every row of the table, in stored order, to row (values in column order) until it returns
    // false. False when the table could not be read or row stopped the reading.
    virtual bool readRows(const QString &table, const RowCallback &row) = 0;
};

// Opens the file as the kind its first bytes name: an SQLite file, or else an Access file. Null when it
// is neither or cannot be read.
std::unique_ptr<LegacySource> OpenLegacySource(const QString &path);
std::unique_ptr<LegacySource> OpenSqliteLegacySource(const QString &path);
std::unique_ptr<LegacySource> OpenAccessLegacySource(const QString &path);

// The reader of Access files runs as a child process: ovmdbread of the program folder, given up after a time
// limit (30 seconds). Tests point it elsewhere (an empty program goes back to the default) and shorten the
// limit (0 goes back to the default).
QString LegacyReaderProgram();
void setLegacyReaderProgram(const QString &program);
void setLegacyReaderTimeLimit(int milliseconds);
