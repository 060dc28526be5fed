// Starting with the desktop: the XDG autostart entry, written and removed, and read back by GLib's own
// desktop-entry launcher, which runs the program the entry names.
#include "engine/platform/autorun.h"
#include "support/installers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class AutorunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }

    // A program at the path that writes its own name into a marker file when it runs.
    QString makeProgram(const QString &relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s' \"$0\" > \"" + QFile::encodeName(marker()) + "\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString marker() const { return dir.filePath(QStringLiteral("ran.txt")); }

    // Launches the entry as the desktop session would, and returns the path the program saw as its own.
    QString launched(const QString &entry)
    {
        QFile::remove(marker());
        QProcess gio;
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
        EXPECT_TRUE(gio.waitForFinished(10000));
        EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
        for (int i = 0; i < 100 && !QFile::exists(marker()); ++i)
            QThread::msleep(50);
        return readText(marker());
    }

    QTemporaryDir dir;
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
};
} // namespace

TEST_F(AutorunTest, OnWritesAnEntryTheDesktopRunsAndOffRemovesIt)
{
    // Blanks, quotes, backquotes, dollars and backslashes in the path all reach the program unchanged.
    const QString program = makeProgram(QStringLiteral("Program Files/Or\"vin`ta $HOME\\x/OV3base"));
    const QString entry = AutostartFile(program);
    EXPECT_EQ(QFileInfo(entry).path(), dir.filePath(QStringLiteral("config/autostart")));
    EXPECT_TRUE(QFileInfo(entry).fileName().startsWith(QStringLiteral("orvinta-")));

    ASSERT_TRUE(SetAutorun({.programPath = program, .title = QStringLiteral("Orvinta")}, true));
    const QString text = readText(entry);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Orvinta\n")));
    EXPECT_EQ(launched(entry), program);

    // Writing again replaces the entry; a second program folder gets an entry of its own.
    ASSERT_TRUE(SetAutorun({.programPath = program, .title = QStringLiteral("Orvinta")}, true));
    const QString other = makeProgram(QStringLiteral("second/OV3base"));
    ASSERT_TRUE(SetAutorun({.programPath = other, .title = QStringLiteral("Orvinta")}, true));
    EXPECT_NE(AutostartFile(other), entry);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("config/autostart"))).entryList(QDir::Files).size(), 2);

    ASSERT_TRUE(SetAutorun({.programPath = program}, false));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(QFile::exists(AutostartFile(other)));
    EXPECT_TRUE(SetAutorun({.programPath = program}, false)) << "nothing to remove is no failure";
}

TEST_F(AutorunTest, ExecValuesFollowTheDesktopEntryRules)
{
    // Inside the quotes "\"", "`", "$" and "\\" are escaped, then the string escapes apply on top (so a
    // backslash becomes four), and "%" starts no field code.
    EXPECT_EQ(DesktopExecValue(QStringLiteral("/opt/a b/OV3base")), QStringLiteral("\"/opt/a b/OV3base\""));
    EXPECT_EQ(DesktopExecValue(QStringLiteral("/opt/100%/x\"y")), QStringLiteral("\"/opt/100%%/x\\\\\"y\""));
    EXPECT_EQ(DesktopExecValue(QStringLiteral("/a$b`c\\d")), QStringLiteral("\"/a\\\\$b\\\\`c\\\\\\\\d\""));
}

TEST_F(AutorunTest, AnUnwritableFolderFails)
{
    // A file where the folder should be cannot be written into, whoever runs the test (root included).
    QFile blocker(dir.filePath(QStringLiteral("config/autostart")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(SetAutorun({.programPath = QStringLiteral("/opt/OV3base")}, true));
}
