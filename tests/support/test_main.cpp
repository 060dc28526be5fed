// The main of every test program: a QApplication on the offscreen platform, so windows can be created and
// driven, then the GoogleTest run. The user's configuration folder points at a temporary folder, so no test
// can create keys, cookie files or settings in the real home folder.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir userFolder(QDir::tempPath() + QStringLiteral("/ovtest-user-XXXXXX"));
    if (userFolder.isValid()) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(userFolder.filePath(QStringLiteral("config"))));
        const QString runtime = userFolder.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
