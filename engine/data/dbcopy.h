#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Whole-database copies of the settings database. The program's own databases run in WAL mode, so their
// files alone are not the database: every copy goes through SQLite's backup call on an open connection,
// which sees every committed row, checkpointed or not.

// A database file the user picked (a backup to restore, a settings database to import): opened as it is,
// read only, never switched to another journal mode, with trusted_schema off so that the views and
// triggers it brings cannot call functions with side effects. The connection goes with the object.
class PickedDatabase
{
public:
    explicit PickedDatabase(const QString &path);
    ~PickedDatabase();
    PickedDatabase(const PickedDatabase &) = delete;
    PickedDatabase &operator=(const PickedDatabase &) = delete;

    // The file opened and answered a query on its schema: it is an SQLite database.
    bool isOpen() const { return m_open; }
    // SQLite's quick_check finds the file sound (no damaged page, no broken b-tree).
    bool passesQuickCheck() const;
    QSqlDatabase database() const;

private:
    QString m_name;
    bool m_open = false;
};

// What a settings database must hold, as the schema script makes it: the script is run on a scratch database
// in memory.
class ReferenceSchema
{
public:
    explicit ReferenceSchema(const QString &schemaScript);

    // The script ran.
    bool isValid() const { return m_valid; }
    // The database has every table of the script with every column of it (names compared without regard to
    // case); further tables and columns may be there.
    bool isHeldBy(const QSqlDatabase &db) const;

private:
    struct Table
    {
        QString name;
        QStringList columns;
    };
    static QStringList tablesOf(const QSqlDatabase &db);

    QList<Table> m_tables;
    bool m_valid = false;
};

// A settings database made afresh in memory from ovmain.sql, holding only the rows of the settings tables of
// a database file the user picked, for the columns ovmain.sql defines (see MakeSettingsTables): nothing of
// the file's own schema (constraints, defaults, indexes, generated columns, table options, triggers, views,
// further tables) comes along, and the file is read only. The connection goes with the object.
class RebuiltSettings
{
public:
    enum class Rows
    {
        AsTheyAre, // a backup of this version
        Upgraded,  // a settings database of an older version, upgraded on the way
    };
    RebuiltSettings(const QString &path, Rows rows);
    ~RebuiltSettings();
    RebuiltSettings(const RebuiltSettings &) = delete;
    RebuiltSettings &operator=(const RebuiltSettings &) = delete;

    // Every row came in.
    bool isReady() const { return m_ready; }
    // Why not.
    QString error() const { return m_error; }
    QSqlDatabase database() const;

private:
    QString m_name;
    QString m_error;
    bool m_ready = false;
};

// Marks the temporary files of a backup as this program's: "." + the target's name + the mark + six letters
// or digits, beside the target.
inline const QString BackupTemporaryMark = QStringLiteral(".ovbackup-");

// Writes a copy of the whole database of the connection to target: a temporary file beside it, held locked
// while it is written, that replaces it only once complete (so a failed backup leaves an existing target as
// it was). The copy is a single file in rollback-journal mode that opens anywhere without its WAL. False,
// with SQLite's message, on failure. First the temporary files that backups killed meanwhile left in the
// target's folder go: the user's own regular files at names with the mark that no running backup holds.
// Nothing else in the folder is read, locked or removed.
bool BackupDatabaseTo(const QSqlDatabase &source, const QString &target, QString *error = nullptr);

// Replaces the whole database of the destination connection by a copy of source, in one transaction of
// the destination: a failed copy leaves it as it was. A destination in WAL mode is switched to the
// rollback journal for the copy (a copy into WAL cannot change the page size) and back to WAL after.
// The destination must have no statement or transaction running.
bool CopyDatabaseInto(QSqlDatabase &destination, const QSqlDatabase &source, QString *error = nullptr);
