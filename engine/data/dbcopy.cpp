#include "engine/data/dbcopy.h"

#include "engine/data/dbschema.h"
#include "engine/data/dbversion.h"
#include "engine/data/sqlname.h"
#include "engine/data/tdm.h"
#include "engine/platform/transferfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <cstdio>
#include <sys/file.h>

namespace {
constexpr int BusyRetries = 50;
constexpr int BusyPauseMs = 100;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("database is not open");
}

// Runs a backup from one open handle into another to its end. Busy or locked pages are waited for a while:
// another connection of this program may be finishing a write.
int runBackup(sqlite3 *destination, sqlite3 *source)
{
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup)
        return sqlite3_errcode(destination);
    int rc = SQLITE_OK;
    int retries = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && retries++ < BusyRetries)
            QThread::msleep(BusyPauseMs);
        else if (rc != SQLITE_OK)
            break;
    } while (rc != SQLITE_DONE);
    const int finished = sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? finished : rc;
}

qint64 pragmaNumber(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

bool backupIntoFile(sqlite3 *from, QFile &out, QString *message)
{
    sqlite3 *to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(out.fileName()).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // The file is a temporary one until it is renamed into place: no journal and no waits for the disk
    // while it is filled (a failure leaves nothing but the temporary file, which goes).
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to, "pragma journal_mode=OFF; pragma synchronous=OFF", nullptr, nullptr, nullptr);
    // The file gets its whole size at once instead of growing by a page at every write.
    sqlite3_int64 size = pragmaNumber(from, "pragma page_count") * pragmaNumber(from, "pragma page_size");
    if (rc == SQLITE_OK)
        sqlite3_file_control(to, "main", SQLITE_FCNTL_SIZE_HINT, &size);
    if (rc == SQLITE_OK)
        rc = runBackup(to, from);
    *message = sqliteMessage(to);
    if (sqlite3_close(to) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_ERROR;
    return rc == SQLITE_OK;
}

// A copy of a WAL database says WAL in its header; a backup file must open alone, in rollback mode.
bool leaveWalMode(const QString &path, QString *message)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK)
        rc =
            sqlite3_exec(db, "pragma synchronous=OFF; pragma journal_mode=DELETE", nullptr, nullptr, nullptr);
    *message = sqliteMessage(db);
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_ERROR;
    return rc == SQLITE_OK;
}

void closeAndRemove(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

// The names of a table's columns as the schema script makes them.
QStringList columnsOfTable(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

QString journalMode(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("pragma journal_mode")) || !query.next())
        return QString();
    return query.value(0).toString().toLower();
}

bool setJournalMode(QSqlDatabase &db, const QString &mode)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("pragma journal_mode=") + mode) && query.next() &&
           query.value(0).toString().compare(mode, Qt::CaseInsensitive) == 0;
}
} // namespace

PickedDatabase::PickedDatabase(const QString &path) : m_name(AddSqliteConnection(QStringLiteral("ov-picked")))
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!QFileInfo(path).isFile() || !db.open())
        return;
    QSqlQuery query(db);
    m_open = query.exec(QStringLiteral("pragma trusted_schema=OFF")) &&
             query.exec(QStringLiteral("pragma query_only=ON")) &&
             query.exec(QStringLiteral("select count(*) from sqlite_master")) && query.next();
}

PickedDatabase::~PickedDatabase()
{
    closeAndRemove(m_name);
}

QSqlDatabase PickedDatabase::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool PickedDatabase::passesQuickCheck() const
{
    if (!m_open)
        return false;
    QSqlQuery query(database());
    return query.exec(QStringLiteral("pragma quick_check(1)")) && query.next() &&
           query.value(0).toString() == QLatin1String("ok");
}

ReferenceSchema::ReferenceSchema(const QString &schemaScript)
{
    const QString name = AddSqliteConnection(QStringLiteral("ov-reference"));
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.setDatabaseName(QStringLiteral(":memory:"));
        m_valid = !schemaScript.trimmed().isEmpty() && db.open() && ExecSqlScript(db, schemaScript);
        if (m_valid)
            for (const QString &table : tablesOf(db))
                m_tables.append({table, columnsOfTable(db, table)});
    }
    closeAndRemove(name);
}

QStringList ReferenceSchema::tablesOf(const QSqlDatabase &db)
{
    QStringList tables;
    QSqlQuery query(db);
    // SQLite's own tables aside.
    if (!query.exec(QStringLiteral(
            "select name from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\'")))
        return tables;
    while (query.next())
        tables.append(query.value(0).toString());
    return tables;
}

bool ReferenceSchema::isHeldBy(const QSqlDatabase &db) const
{
    if (!m_valid)
        return false;
    const QStringList present = tablesOf(db);
    for (const Table &table : m_tables) {
        if (!present.contains(table.name, Qt::CaseInsensitive))
            return false;
        const QSqlRecord columns = db.record(table.name);
        for (const QString &column : table.columns)
            if (columns.indexOf(column) < 0) // indexOf ignores case
                return false;
    }
    return true;
}

RebuiltSettings::RebuiltSettings(const QString &path, Rows rows)
    : m_name(AddSqliteConnection(QStringLiteral("ov-rebuilt")))
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    // Read only, whatever the file is: SQLite neither writes it nor rolls back a journal beside it.
    const QString uri =
        QStringLiteral("file:") +
        QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
        QStringLiteral("?mode=ro");
    {
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE :file AS picked"));
        attach.bindValue(QStringLiteral(":file"), uri);
        if (!attach.exec()) {
            m_error = attach.lastError().text();
            return;
        }
    }
    m_ready = MakeSettingsTables(db, {.schema = QStringLiteral("picked"), .upgrade = rows == Rows::Upgraded},
                                 &m_error);
    QSqlQuery detach(db);
    detach.exec(QStringLiteral("DETACH DATABASE picked"));
}

RebuiltSettings::~RebuiltSettings()
{
    closeAndRemove(m_name);
}

QSqlDatabase RebuiltSettings::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool BackupDatabaseTo(const QSqlDatabase &source, const QString &target, QString *error)
{
    sqlite3 *from = sqliteHandle(source);
    if (!from) {
        setError(error, QStringLiteral("database is not open"));
        return false;
    }
    const QFileInfo targetInfo(target);
    RemoveLeftoverTemporaries(targetInfo.absolutePath(), QStringLiteral(".*") + BackupTemporaryMark,
                              Leftovers::HeldFiles);
    QTemporaryFile temporary(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                             BackupTemporaryMark + QStringLiteral("XXXXXX"));
    if (!temporary.open()) {
        setError(error, temporary.errorString());
        return false;
    }
    // Held while the backup runs, so that another backup into this folder does not take the file for a
    // leftover. Where the file system has no flock, no sweep can take the lock either, and so none removes
    // the file.
    ::flock(temporary.handle(), LOCK_EX | LOCK_NB);
    // Reading the source's pages through a memory map spares a system call per page; the connection's
    // own setting is put back afterwards.
    const qint64 mmapSize = pragmaNumber(from, "pragma mmap_size");
    sqlite3_exec(from, "pragma mmap_size=1073741824", nullptr, nullptr, nullptr);
    QString message;
    const bool copied = backupIntoFile(from, temporary, &message);
    sqlite3_exec(from, QByteArray("pragma mmap_size=" + QByteArray::number(mmapSize)).constData(), nullptr,
                 nullptr, nullptr);
    // The copy takes the source's header, WAL mode included; a backup file must open alone.
    if (!copied || !leaveWalMode(temporary.fileName(), &message)) {
        setError(error, message);
        return false;
    }
    // A new copy is readable by its owner only: the settings hold login cookies and forms in the clear. Set
    // on the open file, whatever its name leads to meanwhile; the file stays open (and held) until it has
    // its place.
    temporary.setPermissions(targetInfo.exists() ? QFile::permissions(target)
                                                 : QFile::ReadOwner | QFile::WriteOwner);
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        setError(error, QStringLiteral("cannot replace %1").arg(target));
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}

bool CopyDatabaseInto(QSqlDatabase &destination, const QSqlDatabase &source, QString *error)
{
    // The module's kept statements on the destination go first: they name the tables being replaced.
    if (DM)
        DM->dropRowQueries(destination.connectionName());
    sqlite3 *to = sqliteHandle(destination);
    sqlite3 *from = sqliteHandle(source);
    if (!to || !from) {
        setError(error, QStringLiteral("database is not open"));
        return false;
    }
    const bool wal = journalMode(destination) == QLatin1String("wal");
    if (wal && !setJournalMode(destination, QStringLiteral("delete"))) {
        setError(error, QStringLiteral("cannot leave WAL mode: ") + destination.lastError().text());
        return false;
    }
    const int rc = runBackup(to, from);
    const QString message = sqliteMessage(to);
    // The copy brought the source's journal mode along; the program's own database runs in WAL again.
    if (wal)
        UseWriteAheadLog(destination);
    if (rc != SQLITE_OK) {
        setError(error, message);
        return false;
    }
    return true;
}
