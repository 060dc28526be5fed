#include "support/testenvironment.h"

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
