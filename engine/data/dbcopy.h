#pragma once

#include <QSqlDatabase>
#include <QString>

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

// Whether the path names the settings database the program works on (ov.sdb of the program folder), by
// its name or through a link; such a file must never be a backup's target or a restore's source.
bool IsLiveSettingsDatabase(const QString &path);

// Writes a copy of the whole database of the connection to target: a new file beside it that replaces it
// only once complete (so a failed backup leaves an existing target as it was). The copy is a single file
// in rollback-journal mode that opens anywhere without its WAL. False, with SQLite's message, on failure.
bool BackupDatabaseTo(const QSqlDatabase &source, const QString &target, QString *error = nullptr);

// Replaces the whole database of the destination connection by a copy of source, in one transaction of
// the destination: a failed copy leaves it as it was. A destination in WAL mode is switched to the
// rollback journal for the copy (a copy into WAL cannot change the page size) and back to WAL after.
// The destination must have no statement or transaction running.
bool CopyDatabaseInto(QSqlDatabase &destination, const QSqlDatabase &source, QString *error = nullptr);
