#include "support/testenvironment.h"

#include "engine/data/legacysource.h"
#include "engine/net/curltransfer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

void prepareTestEnvironment()
{
    // No test reaches beyond this machine: transfers to anything but loopback fail, also in the
    // programs a test starts.
    qputenv("OV_LOOPBACK_ONLY", "1");
    RestrictTransfersToLoopback();
    // Tests run from a program folder of their own; the Access reader stays the built one.
    setLegacyReaderProgram(QStringLiteral(OV_MDB_READER));
    // Lives until the program ends; QTemporaryDir removes the folder then.
    static QTemporaryDir userFolder(QDir::tempPath() + QStringLiteral("/ovtest-user-XXXXXX"));
    if (!userFolder.isValid())
        return;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userFolder.filePath(QStringLiteral("config"))));
    const QString runtime = userFolder.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}
