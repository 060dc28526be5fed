#include "engine/data/dbschema.h"

#include "engine/platform/files.h"
#include "engine/platform/transferfile.h"
#include "engine/platform/worklog.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char DataSchema[] = R"sql(
CREATE TABLE "list" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "planid" INTEGER DEFAULT 0,
  "cid" INTEGER DEFAULT 0,
  "listlink" TEXT DEFAULT '',
  "title" TEXT DEFAULT '',
  "hashtitle" INTEGER DEFAULT 0,
  "link" TEXT DEFAULT '',
  "hashlink" INTEGER DEFAULT 0,
  "litpic" TEXT DEFAULT '',
  "paras" TEXT DEFAULT '',
  "chkflag" BOOLEAN DEFAULT 0,
  "actionflag" BOOLEAN DEFAULT 0,
  "posttime" DATETIME,
  "postflag" BOOLEAN DEFAULT 0,
  "errflag" INTEGER DEFAULT 0
);
)sql";

// Every index of table list. The pending rows of a plan and its next pending row read (planid, actionflag,
// id); the purge of published rows and the reset of failed ones read (planid, postflag, id); the article
// lists read (postflag, id); the duplicate test reads one hash column. A data.sdb of an older install gets
// the missing ones when it is opened.
const char DataIndexes[] = R"sql(
CREATE INDEX IF NOT EXISTS "list_plan_action" ON "list" ("planid", "actionflag", "id");
CREATE INDEX IF NOT EXISTS "list_plan_post" ON "list" ("planid", "postflag", "id");
CREATE INDEX IF NOT EXISTS "list_post" ON "list" ("postflag", "id");
CREATE INDEX IF NOT EXISTS "list_hashlink" ON "list" ("hashlink");
CREATE INDEX IF NOT EXISTS "list_hashtitle" ON "list" ("hashtitle");
)sql";

// The file is made empty with the private mode before SQLite opens it: SQLite keeps the mode of a file that
// exists, and would otherwise make it readable by everyone.
bool makePrivateFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, PrivateDatabaseMode);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The process's umask may have taken bits away, never added any; the mode is set exactly.
    const bool ok = ::fchmod(fd, PrivateDatabaseMode) == 0;
    ::close(fd);
    return ok;
}

// Opens a fresh database file at path under a private connection, runs fill on it, and removes the file
// again when anything fails, so a half-made database is never left behind.
bool makeDatabase(const QString &path, QString *error, const std::function<bool(QSqlDatabase &)> &fill)
{
    QFile::remove(path);
    const bool ok = makePrivateFile(path, error) && withPrivateConnection(path, fill, error);
    if (!ok)
        QFile::remove(path);
    return ok;
}
} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

bool TransactionOpen(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    return handle && sqlite3_get_autocommit(handle) == 0;
}

int SqliteResultCode(const QSqlError &error)
{
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    return isNumber ? code & 0xff : 0;
}

bool IsDatabaseFailure(const QSqlError &error)
{
    switch (SqliteResultCode(error)) {
    case SQLITE_TOOBIG:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return false;
    default:
        return true;
    }
}

QString uniqueConnectionName(const QString &prefix)
{
    static QAtomicInt counter;
    return prefix + u'-' + QString::number(counter.fetchAndAddRelaxed(1) + 1);
}

namespace {
// Runs when SQLite opens a connection of this process (an automatic extension): the same as
// "pragma trusted_schema=OFF" on it.
int distrustSchema(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return SQLITE_OK;
}
} // namespace

void DistrustDatabaseSchemas()
{
    static std::once_flag registered;
    std::call_once(registered, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&distrustSchema)); });
}

QString AddSqliteConnection(const QString &prefix)
{
    DistrustDatabaseSchemas();
    const QString name = uniqueConnectionName(prefix);
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    return name;
}

bool withPrivateConnection(const QString &path, const std::function<bool(QSqlDatabase &)> &work,
                           QString *error)
{
    const QString name = AddSqliteConnection(QStringLiteral("ov-private"));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            ok = work(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool ExecSqlScript(QSqlDatabase &db, const QString &script, QString *error)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        if (error)
            *error = QStringLiteral("database is not open");
        return false;
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(handle, script.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        if (error)
            *error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

QString DataDatabaseSchema()
{
    return QString::fromUtf8(DataSchema) + QString::fromUtf8(DataIndexes);
}

bool EnsureDataIndexes(QSqlDatabase &db)
{
    return ExecSqlScript(db, QString::fromUtf8(DataIndexes));
}

bool UseWriteAheadLog(QSqlDatabase &db)
{
    QSqlQuery journal(db);
    return journal.exec(QStringLiteral("pragma journal_mode=WAL")) && journal.next() &&
           journal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

void UseNormalSync(QSqlDatabase &db)
{
    QSqlQuery sync(db);
    sync.exec(QStringLiteral("pragma synchronous=NORMAL"));
}

QStringList KeepDatabasesPrivate(const QString &folder, QStringList *leftAlone)
{
    QStringList widened;
    for (const QString &name : {QStringLiteral("ov.sdb"), QStringLiteral("data.sdb")}) {
        const QString database = FolderWithSlash(folder) + name;
        bool repaired = false;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString path = database + QLatin1String(suffix);
            struct stat info
            {
            };
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                continue;
            // A link may lead anywhere, even to a file of the system: it is neither followed nor changed.
            if (!IsPlainFile(info)) {
                if (leftAlone)
                    leftAlone->append(path);
                continue;
            }
            // Opened without following a link, and only when it still is the file looked at: the mode is set
            // on that open file.
            WrittenFile file;
            if (file.open(path, FileIdentity{.device = quint64(info.st_dev), .inode = quint64(info.st_ino)}))
                file.keepPrivate(PrivateDatabaseMode, &repaired);
        }
        if (repaired)
            widened.append(database);
    }
    return widened;
}

void ReportWidenedDatabaseModes(const QStringList &databases)
{
    for (const QString &database : databases)
        AddWorkLog(WorkView::Info,
                   QStringLiteral("警告：数据库文件的访问权限过宽，已改为仅本人可用：") + database,
                   LogColour::Purple);
}

void ReportDatabaseFilesLeftAlone(const QStringList &paths)
{
    for (const QString &path : paths)
        AddWorkLog(WorkView::Info,
                   QStringLiteral("警告：数据库文件是链接或特殊文件，未改动其访问权限：") + path,
                   LogColour::Purple);
}

bool CreateSettingsDatabase(const QString &path, const QString &schemaScript, QString *error)
{
    return makeDatabase(path, error, [&](QSqlDatabase &db) {
        if (!ExecSqlScript(db, schemaScript, error))
            return false;
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("insert into base (id, softver) values (1, :softver)"));
        insert.bindValue(QStringLiteral(":softver"), QString::fromLatin1(SettingsSchemaVersion));
        if (!insert.exec()) {
            if (error)
                *error = insert.lastError().text();
            return false;
        }
        return true;
    });
}

bool CreateDataDatabase(const QString &path, QString *error)
{
    return makeDatabase(path, error,
                        [&](QSqlDatabase &db) { return ExecSqlScript(db, DataDatabaseSchema(), error); });
}
