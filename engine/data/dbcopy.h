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

// What a settings database must hold and may bring along, as the schema script makes it: the script is run
// on a scratch database in memory.
class ReferenceSchema
{
public:
    explicit ReferenceSchema(const QString &schemaScript);

    // The script ran.
    bool isValid() const { return m_valid; }
    // The database has every table of the script with every column of it (names compared without regard to
    // case); further tables and columns may be there.
    bool isHeldBy(const QSqlDatabase &db) const;
    // Drops every trigger and view of the database that the script does not make as it stands (same name,
    // same statement). False, with SQLite's message, when one could not be dropped.
    bool dropForeignCode(QSqlDatabase &db, QString *error = nullptr) const;

private:
    struct Object
    {
        QString type;
        QString name;
        QString sql;
        QStringList columns; // of a table of the script
    };
    static QList<Object> objectsOf(const QSqlDatabase &db);

    QList<Object> m_objects;
    bool m_valid = false;
};

// A copy in memory of a database the user picked, without any trigger or view the schema does not make:
// what goes live from it runs none of the file's own code. The connection goes with the object.
class CleanedCopy
{
public:
    CleanedCopy(const QSqlDatabase &source, const ReferenceSchema &schema);
    ~CleanedCopy();
    CleanedCopy(const CleanedCopy &) = delete;
    CleanedCopy &operator=(const CleanedCopy &) = delete;

    bool isReady() const { return m_ready; }
    QSqlDatabase database() const;

private:
    QString m_name;
    bool m_ready = false;
};

// Writes a copy of the whole database of the connection to target: a new file beside it that replaces it
// only once complete (so a failed backup leaves an existing target as it was). The copy is a single file
// in rollback-journal mode that opens anywhere without its WAL. False, with SQLite's message, on failure.
// Temporary files that an ended backup left in the target's folder go first (see
// RemoveLeftoverTemporaries).
bool BackupDatabaseTo(const QSqlDatabase &source, const QString &target, QString *error = nullptr);

// Removes from folder the temporary files of backups that did not end (the program was killed meanwhile):
// names "." + target + "." + six letters or digits, the user's own regular files, empty or an SQLite file,
// that no running backup holds; with the journal files SQLite may have left beside them.
void RemoveLeftoverTemporaries(const QString &folder);

// Replaces the whole database of the destination connection by a copy of source, in one transaction of
// the destination: a failed copy leaves it as it was. A destination in WAL mode is switched to the
// rollback journal for the copy (a copy into WAL cannot change the page size) and back to WAL after.
// The destination must have no statement or transaction running.
bool CopyDatabaseInto(QSqlDatabase &destination, const QSqlDatabase &source, QString *error = nullptr);
