// A backup of a settings database that stops in the middle of its copy, so that a test can kill it there:
// SQLite's default file system layer is wrapped, and once the backup's temporary file has taken its first
// megabyte the process says "copying" on its standard output and waits to be killed.
//   ov_backup_child <source database> <target>
// Ends with 0 when the backup ended (which it does not), 2 when the source does not open.
#include "engine/data/dbcopy.h"
#include "engine/data/dbschema.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
constexpr sqlite3_int64 StopAfterBytes = 1 << 20;

sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs stallingVfs;
sqlite3_io_methods stallingMethods;
int (*realWrite)(sqlite3_file *, const void *, int, sqlite3_int64) = nullptr;
sqlite3_int64 written = 0;

int stallingWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    const int rc = realWrite(file, data, amount, offset);
    written += amount;
    if (written >= StopAfterBytes) {
        std::fputs("copying\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    return rc;
}

// The backup's temporary file writes through stallingWrite; every other file as it would.
int openFile(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    const int rc = realVfs->xOpen(realVfs, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods && name && (flags & SQLITE_OPEN_MAIN_DB) &&
        std::strstr(name, ".ovbackup-")) {
        stallingMethods = *file->pMethods;
        realWrite = stallingMethods.xWrite;
        stallingMethods.xWrite = stallingWrite;
        file->pMethods = &stallingMethods;
    }
    return rc;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    realVfs = sqlite3_vfs_find(nullptr);
    stallingVfs = *realVfs;
    stallingVfs.zName = "ov-stalling";
    stallingVfs.xOpen = openFile;
    sqlite3_vfs_register(&stallingVfs, 1);

    const QString name = AddSqliteConnection(QStringLiteral("ov-child"));
    QSqlDatabase source = QSqlDatabase::database(name, false);
    source.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!source.open())
        return 2;
    return BackupDatabaseTo(source, QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
