#pragma once

#include "version.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The schema version of the settings database this program works with.
inline constexpr const char *SettingsSchemaVersion = OvSchemaVersion;

// Runs a script of several SQL statements on an open connection (the driver's own multi-statement call, so
// quoted semicolons are safe). Returns false and the driver's message on the first failing statement.
bool ExecSqlScript(QSqlDatabase &db, const QString &script, QString *error = nullptr);

// The program's databases and their journal files are for their owner only: they hold login cookies and
// sealed passwords. A fresh database is made with this mode; SQLite gives its journal files the database's.
inline constexpr unsigned PrivateDatabaseMode = 0600;

// Takes every access of others away from the two databases of the folder (ov.sdb, data.sdb) and their
// journal files, before they are opened; returns the databases whose modes had to change. Only plain regular
// files are changed: a link (or a folder, a FIFO, a file with another name) at one of those names is left
// as it is and named in *leftAlone.
QStringList KeepDatabasesPrivate(const QString &folder, QStringList *leftAlone = nullptr);
// Say so in the work record, one purple line for each.
void ReportWidenedDatabaseModes(const QStringList &databases);
void ReportDatabaseFilesLeftAlone(const QStringList &paths);

// Makes a fresh settings database at path from the schema script (ovmain.sql) with its one `base` row at the
// current schema version. An existing file at path is replaced.
bool CreateSettingsDatabase(const QString &path, const QString &schemaScript, QString *error = nullptr);

// Makes a fresh, empty article database at path: table `list` and its indexes. An existing file is replaced.
bool CreateDataDatabase(const QString &path, QString *error = nullptr);

// The statements that make the article database's table `list` and its indexes.
QString DataDatabaseSchema();
// Creates every index of table list that the database lacks (an older install's data.sdb); false when one
// could not be made (no table list, a read-only or locked file).
bool EnsureDataIndexes(QSqlDatabase &db);

// The program's own databases run in WAL mode: a write does not wait for the disk, readers do not wait for a
// writer, and a crash of the program loses no committed row. The mode is kept in the file, so it is switched
// once; false when the database could not switch (read-only, locked, or not a database).
bool UseWriteAheadLog(QSqlDatabase &db);
// Synchronous NORMAL is a setting of each connection: in WAL mode a commit then costs no wait for the disk,
// and only a crash of the whole system could lose the last commits, never corrupt the file.
void UseNormalSync(QSqlDatabase &db);

// The driver's own handle of an open SQLite connection, for the few calls Qt Sql does not offer; null when
// the connection is not an open SQLite one.
struct sqlite3;
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// A transaction is open on the connection (begun and neither committed nor rolled back).
bool TransactionOpen(const QSqlDatabase &db);

// The primary SQLite result code of a failed statement (SQLITE_BUSY, SQLITE_READONLY, ...), 0 when the error
// names none.
int SqliteResultCode(const class QSqlError &error);
// A failure of the database as a whole (busy, locked, read-only, missing table, damaged file, disk full),
// as opposed to one that only the values of one row caused (too big, a constraint, a mismatched type): after
// the first, every further statement would fail the same way.
bool IsDatabaseFailure(const QSqlError &error);

// A connection name no other connection of this process uses, with the given prefix.
QString uniqueConnectionName(const QString &prefix);
// Adds an SQLite connection under such a name; returns the name. Every connection of the program is made
// here: it first makes sure that no connection of this process trusts a database's schema (the views,
// triggers and defaults a file brings can call no function with side effects), see DistrustDatabaseSchemas.
QString AddSqliteConnection(const QString &prefix);
// Makes every SQLite connection this process opens from now on run with trusted_schema off. Idempotent.
void DistrustDatabaseSchemas();

// Opens the database file at path on a connection of its own, hands it to work, then closes and removes the
// connection again. False, with the driver's message in error, when the file cannot be opened; else what
// work returns.
bool withPrivateConnection(const QString &path, const std::function<bool(QSqlDatabase &)> &work,
                           QString *error = nullptr);
