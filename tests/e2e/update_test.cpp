// OV3base started as a process from a program folder whose path holds blanks, double quotes, a comma and
// Chinese characters, with a loopback update server: the welcome page's update check starts the stand-in
// updater, which records the argument vector it was given.
#include "engine/platform/inifile.h"
#include "engine/platform/updaterargs.h"
#include "support/netfixtures.h"
#include "support/programfolder.h"
#include "support/updateserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Limits each single wait, not the whole test, so a program that hangs ends in a failed check
// instead of blocking the run.
constexpr int HangGuardMs = 30000;

// Every file of one program folder copied into another.
bool copyFolder(const QString &from, const QString &to)
{
    // mkpath also succeeds when the folder is already there, so only a folder that cannot be made
    // stops the copy here.
    if (!QDir().mkpath(to))
        return false;
    // Only plain files directly in the folder are listed; subfolders and hidden files are not
    // copied.
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files)
        if (!QFile::copy(file.filePath(), QDir(to).filePath(file.fileName())))
            return false;
    // An empty or missing source folder counts as failure, as the loop above would otherwise pass
    // without copying anything.
    return !files.isEmpty();
}

TEST(UpdateEndToEnd, TheWelcomePageCheckStartsTheUpdaterWithTheProgramsPathIntact)
{
    TestCertificates certificates;
    TestSigningKey key;
    ASSERT_TRUE(certificates.ok() && key.ok());
    UpdateTestServer server(certificates);

    TestProgramFolder made;
    ASSERT_TRUE(made.copyProgram());
    // Set before copyFolder runs, as a later change to this database would not reach the copy that
    // is started.
    ASSERT_TRUE(made.exec(made.baseDb(), QStringLiteral("update base set autoupdate=1, isproxy=4")));
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("my ov \"引号\",逗号 采集程序"));
    ASSERT_TRUE(copyFolder(made.path(), folder));
    const QString updater = QDir(folder).filePath(UpdaterFileName);
    ASSERT_TRUE(installStandInUpdater(updater));
    const QByteArray updaterBytes = readTestFile(updater);

    IniFile ini(QDir(folder).filePath(QStringLiteral("Orvinta.ini")));
    ASSERT_TRUE(ini.writeString(OvIni::Product, OvIni::ProductUpdateUrl, server.url()));
    ASSERT_TRUE(ini.writeString(OvIni::Product, OvIni::ProductUpdateKey, key.publicKeyBase64()));
    // The list states the size of the updater already in the folder and a download address on this
    // server, so a needless download would show up among the server's requests.
    server.putSigned(QStringLiteral("/update/ov3baseupdate.inf"),
                     QStringLiteral("#product_ver=999999#\r\n#updater_ver=1.0.9.0#\r\n#updater_size=%1#\r\n"
                                    "#updater_url=%2#")
                         .arg(updaterBytes.size())
                         .arg(server.url(QStringLiteral("/files/ovrs")))
                         .toUtf8(),
                     key);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVINTA_EXTRA_CA_FILE"), certificates.caFile());
    // With a proxy set in the tester's environment, requests for the loopback server could go
    // elsewhere.
    for (const char *proxy :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        environment.remove(QString::fromLatin1(proxy));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root.path()); // started by a path relative to its working folder
    const QString argument = QStringLiteral("say \"hi\", 你好");
    program.start(QStringLiteral("./") +
                      QDir(root.path()).relativeFilePath(QDir(folder).filePath(QStringLiteral("OV3base"))),
                  {argument});
    ASSERT_TRUE(program.waitForStarted(HangGuardMs)) << qPrintable(program.errorString());
    // Taken while the program runs, because QProcess reports 0 once the process has ended.
    const qint64 pid = program.processId();

    StandInRecord record;
    // The result is only kept here and asserted after the program has ended, so that a failure can
    // show its complete error output.
    const bool started = waitForStandInRecord(updater, record, HangGuardMs);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(HangGuardMs));
    ASSERT_TRUE(started) << program.readAllStandardError().constData();

    const QString mainProgram = QDir(folder).filePath(QStringLiteral("OV3base"));
    // Must be fatal: the checks below index up to 5, and the list may be shorter. Entry 0 is the
    // updater's own path, which leaves five real arguments.
    ASSERT_EQ(record.arguments.size(), 6) << qPrintable(record.arguments.join(u'|'));
    EXPECT_EQ(record.arguments[0], updater);
    EXPECT_EQ(record.arguments[1], QStringLiteral("2"));
    EXPECT_EQ(record.arguments[2], QString::number(pid));
    // The program's path and its argument travel as one quoted string. The program was started as
    // "./my ov ...", yet the full path is expected, so it must not simply pass on the path it was
    // started by.
    EXPECT_EQ(record.arguments[3], QuoteArgumentList({mainProgram, argument}));
    EXPECT_EQ(LeadingQuotedArgument(record.arguments[3]), mainProgram);
    EXPECT_EQ(record.arguments[4], QStringLiteral("ov3base"));
    EXPECT_EQ(record.arguments[5], QString());
    // QDir compares the folders and not their spelling, so a trailing slash makes no difference.
    EXPECT_EQ(QDir(record.workingFolder), QDir(folder));
    // The updater was current: it was neither fetched nor touched.
    EXPECT_FALSE(server.requests().contains(QStringLiteral("/files/ovrs")));
    EXPECT_EQ(readTestFile(updater), updaterBytes);
}

} // namespace
