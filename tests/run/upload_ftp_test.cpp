/*
 * Runs article uploads over FTP against a local test server and checks the return value, the bytes
 * that arrived, the server's command log and the recorded log lines. A test starts the server with
 * the switches it needs, lists local files in the job, adjusts the rule and calls upload(). The
 * job, the plan, the run state and the kept FTP client carry over from one upload() to the next
 * within a test, so tests that upload repeatedly clear or delete what the next call must not see.
 * Two status sinks near the end act from inside a running upload to stop it while data moves.
 */
#include "engine/net/curltransfer.h"
#include "engine/net/netglobals.h"
#include "engine/net/xclftp.h"
#include "engine/platform/services.h"
#include "run/pipelinecontrol.h"
#include "run/upload.h"
#include "support/installers.h"
#include "support/netfixtures.h"
#include "support/printers.h"
#include "support/programfolder.h"
#include "support/recording.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The pattern repeats after 61 bytes: the offsets from the seed run 0, 7, 14 and so on, and at i =
// 9 they wrap to 63 % 61 = 2. Data resumed at a wrong place therefore shows up in a comparison,
// unless the shift is a multiple of 61. Two different seeds give different bytes at the same
// index.
QByteArray bytesOf(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + (i * 7) % 61);
    return bytes;
}

// One article's upload against pyftpdlib on loopback: the article's files in a local folder, the server's
// root in another, and the server's command log to see which commands the upload used.
class FtpUploadTest : public ::testing::Test
{
protected:
    // A single attempt is the default here, so a test that expects a retry has to raise
    // NetAttempts itself. The rule is complete except for the port, which is known once
    // startServer() has run.
    void SetUp() override
    {
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
        FtpPassiveMode = true;
        job.datacj.down = true;
        job.savepath = local.path() + "/";
        job.posttime = QDateTime::currentDateTime();
        TRDataPost &rule = job.datapost;
        rule.FTP = true;
        rule.FTPserver = QStringLiteral("127.0.0.1");
        rule.FTPuser = QStringLiteral("uploader");
        rule.FTPpsw = QStringLiteral("secret9");
        rule.FTPpasv = 1;
        rule.pathfile = QStringLiteral("/site");
    }
    void TearDown() override
    {
        // The upload client is kept beyond upload(), so it is released here, while the server
        // member still exists, and does not reach the next test.
        ReleaseUploadClients();
        closeIdleConnections();
    }

    void startServer(const FtpTestSwitches &switches = {}, const QString &cert = QString(),
                     const QString &key = QString())
    {
        // The command log is added to whatever switches the test chose, because commands() depends
        // on it.
        FtpTestSwitches withLog = switches;
        withLog.commandLog = logFile;
        server = std::make_unique<FtpTestServer>(remote.path(), "uploader", "secret9", cert, key, QString(),
                                                 withLog);
        // ASSERT_TRUE needs a function returning void, and it leaves this helper before the port
        // is read from a server that did not start.
        ASSERT_TRUE(server->ok()) << server->output().toStdString();
        job.datapost.FTPport = server->port();
    }
    // Adds a local file of the article (written by it unless said otherwise).
    void addFile(const QString &name, const QByteArray &bytes, bool written = true)
    {
        writeTestFile(local.filePath(name), bytes);
        job.downfiles.append({.name = name, .written = written});
        job.upfiles += (job.upfiles.isEmpty() ? "" : ",") + QStringLiteral("http://site.example/") + name;
    }
    QByteArray remoteFile(const QString &path) const { return readTestFile(remote.filePath(path)); }
    QStringList commands() const
    {
        // The log is read afresh on each call, so a test can look at it between uploads. Skipping
        // empty parts makes an empty log an empty list instead of a list with one empty string.
        return QString::fromUtf8(readTestFile(logFile)).split('\n', Qt::SkipEmptyParts);
    }
    bool upload() { return UploadArticleFiles(job, plan, document); }

    // Members are destroyed in reverse order, so the two guards, declared first, go last, after
    // the log sink, the folders and the server.
    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    RecordingLogSink log;
    QTemporaryDir local;
    QTemporaryDir remote;
    QTemporaryDir logs;
    // Built from logs, which therefore has to be declared above it.
    QString logFile = logs.filePath("commands.log");
    // Declared after the folders, so the server is gone before the folder it serves is removed.
    std::unique_ptr<FtpTestServer> server;
    TRDataFile job;
    TRDataPlan plan;
    Json document = Json::object();
};

TEST_F(FtpUploadTest, FilesGoLastFirstIntoTheExpandedFolderAndAreVerified)
{
    startServer();
    addFile("a.jpg", bytesOf(1000, 'a'));
    addFile("b.jpg", bytesOf(2000, 'b'));
    addFile("c.jpg", bytesOf(3000, 'c'));
    // The name holds percent sequences, a comma and a hash sign. It has to arrive unchanged,
    // neither decoded nor split at the comma, although the address list is itself separated by
    // commas.
    addFile("a%2ab%3f, #1.jpg", bytesOf(500, 'x'));
    job.datapost.filesubpath = QStringLiteral("/<[time=yyyy]>/");
    // The year comes from the article's own time, the value the folder name is expected to expand
    // from, so a run across New Year still compares the same folder.
    const QString year = QString::number(job.posttime.date().year());

    EXPECT_TRUE(upload());
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "a%2ab%3f, #1.jpg"})
        EXPECT_EQ(remoteFile("site/" + year + "/" + name), readTestFile(local.filePath(name))) << name;
    // Files were added as a, b, c and the odd name, and the STOR commands have to come in exactly
    // the reverse order.
    EXPECT_EQ(commands().filter("STOR"),
              QStringList({"STOR a%2ab%3f, #1.jpg", "STOR c.jpg", "STOR b.jpg", "STOR a.jpg"}));
    EXPECT_TRUE(log.contains(QStringLiteral("状态：FTP上传开始")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("状态：成功上传文件为：\r\n      /site/") + year + "/c.jpg (3000 字节)"));
}

TEST_F(FtpUploadTest, RemoteFilesOfTheSameName)
{
    startServer();
    struct Case
    {
        const char *name;
        qint64 remoteSize; // -1: none
        const char *command;
        const char *line;
    } cases[] = {
        {"same.jpg", 4000, "", "状态：文件已存在"},
        {"smaller.jpg", 1500, "STOR smaller.jpg", "状态：成功上传文件为："},
        {"larger.jpg", 9000, "STOR larger.jpg", "状态：成功上传文件为："},
        {"none.jpg", -1, "STOR none.jpg", "状态：成功上传文件为："},
    };
    QDir().mkpath(remote.filePath("site"));
    // The cases share one server and one remote folder. Clearing the lists, the recorded lines and
    // the command log first keeps a result of the previous case from satisfying a check of this
    // one.
    for (const Case &c : cases) {
        job.downfiles.clear();
        job.upfiles.clear();
        log.lines.clear();
        QFile::remove(logFile);
        const QByteArray mine = bytesOf(4000, 'm');
        addFile(c.name, mine);
        // Another article's file of that name: never appended to, replaced whole unless it is complete.
        if (c.remoteSize >= 0)
            writeTestFile(remote.filePath(QStringLiteral("site/") + c.name),
                          c.remoteSize == 4000 ? mine : bytesOf(c.remoteSize, 'o'));
        EXPECT_TRUE(upload()) << c.name;
        EXPECT_EQ(remoteFile(QStringLiteral("site/") + c.name), mine) << c.name;
        // Joining the matches turns "no STOR" into an empty string, which is what the complete
        // file expects, and a second STOR would make the text differ.
        EXPECT_EQ(commands().filter("STOR").join(""), QString::fromUtf8(c.command)) << c.name;
        EXPECT_TRUE(commands().filter("APPE").isEmpty()) << c.name;
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << c.name;
    }
}

TEST_F(FtpUploadTest, ACutOffTransferIsResumedAlternatingPassiveAndActive)
{
    // With 64 KiB passing before the cut, the 160 KiB file needs three connections, 64 + 64 + 32,
    // which is exactly what three attempts allow. The two small files stay far below the cut.
    startServer({.dropUploadAfter = 64 * 1024});
    runState().NetAttempts = 3;
    job.datapost.FTPpasv = 2;
    addFile("a.jpg", bytesOf(1000, 'a'));
    addFile("b.jpg", bytesOf(1000, 'b'));
    const QByteArray big = bytesOf(160 * 1024, 'd');
    // Added last so that it is sent first, while the mode still starts out passive.
    addFile("dropstor.bin", big);

    EXPECT_TRUE(upload());
    EXPECT_EQ(remoteFile("site/dropstor.bin"), big);
    // The third file first: cut off in passive mode, resumed in active mode and cut again, finished passive.
    QStringList modesAndUploads;
    // Reduces the log to mode changes and uploads. The extended and the plain form of each mode
    // command count as the same, because the test is about the alternation and not about which
    // form the client picks.
    for (const QString &line : commands()) {
        if (line == "EPSV" || line == "PASV")
            modesAndUploads << "passive";
        else if (line == "EPRT" || line == "PORT")
            modesAndUploads << "active";
        else if (line.startsWith("STOR") || line.startsWith("APPE"))
            modesAndUploads << line;
    }
    // The first six entries belong to the large file; those of the two small files follow and are
    // left out of the comparison.
    EXPECT_EQ(modesAndUploads.mid(0, 6), QStringList({"passive", "STOR dropstor.bin", "active",
                                                      "APPE dropstor.bin", "passive", "APPE dropstor.bin"}));
    EXPECT_TRUE(log.contains(QStringLiteral("状态：FTP更换为PORT模式重试上传")));
    EXPECT_TRUE(log.contains(QStringLiteral("状态：FTP更换为PASV模式重试上传")));
    EXPECT_TRUE(log.contains(QStringLiteral("状态：开始续传文件")));
    EXPECT_EQ(remoteFile("site/a.jpg"), bytesOf(1000, 'a'));
}

TEST_F(FtpUploadTest, PassiveModeRefusedAndTheModeSettings)
{
    startServer({.refusePassive = true});
    runState().NetAttempts = 2;
    addFile("a.jpg", bytesOf(1000, 'a'));
    job.datapost.FTPpasv = 1; // passive only: every attempt fails
    EXPECT_FALSE(upload());
    EXPECT_TRUE(log.contains(QStringLiteral("错误：FTP上传失败")));
    EXPECT_TRUE(log.contains(QStringLiteral("状态：FTP准备重试上传")));
    // The refusal comes before any STOR, so no file was begun on the server.
    EXPECT_TRUE(commands().filter("STOR").isEmpty());

    // Two attempts are just enough here: the first is refused in passive mode, the second succeeds
    // in active mode.
    job.datapost.FTPpasv = 2; // passive first, then active
    EXPECT_TRUE(upload());
    EXPECT_EQ(remoteFile("site/a.jpg"), bytesOf(1000, 'a'));
    EXPECT_FALSE(FtpPassiveMode); // carried over to the next FTP transfer

    job.datapost.FTPpasv = 0; // active from the start
    // Without this the server would still hold a complete a.jpg, the upload would skip it as
    // existing, and active mode would not be tried with a transfer.
    QFile::remove(remote.filePath("site/a.jpg"));
    EXPECT_TRUE(upload());
    EXPECT_EQ(remoteFile("site/a.jpg"), bytesOf(1000, 'a'));
}

TEST_F(FtpUploadTest, AServerThatCannotTellSizesGetsUnverifiedUploads)
{
    startServer();
    addFile("nosize.jpg", bytesOf(3000, 'n'));
    EXPECT_TRUE(upload());
    EXPECT_EQ(remoteFile("site/nosize.jpg"), bytesOf(3000, 'n'));
    EXPECT_TRUE(log.contains(QStringLiteral("提示：FTP无法进行远程文件验证，切换无验证模式上传")));
    // This line lacks the 成功 of the verified uploads, so the two outcomes can be told apart in the
    // log.
    EXPECT_TRUE(log.contains(QStringLiteral("状态：上传文件为：\r\n      /site/nosize.jpg (3000 字节)")));
}

TEST_F(FtpUploadTest, LocalFilesThatAreMissingOrEmpty)
{
    startServer();
    struct Case
    {
        const char *name;
        bool exists;
        bool forcepost;
        bool result;
    } cases[] = {
        {"gone.jpg", false, false, false},
        {"gone.jpg", false, true, true},
        {"empty.jpg", true, false, false},
        {"empty.jpg", true, true, true},
    };
    // Every case puts a good file beside the bad one, so the result shows whether one invalid file
    // fails the article. It does unless forcepost is set.
    for (const Case &c : cases) {
        job.downfiles.clear();
        log.lines.clear();
        plan.forcepost = c.forcepost;
        addFile("ok.jpg", bytesOf(100, 'o'));
        addFile(c.name, QByteArray());
        // addFile() creates the file in any case, so a missing one is made by deleting it again
        // while it stays listed in the job.
        if (!c.exists)
            QFile::remove(local.filePath(c.name));
        EXPECT_EQ(upload(), c.result) << c.name << c.forcepost;
        EXPECT_TRUE(log.contains(QStringLiteral("提示：检测到文件无效"))) << c.name;
        EXPECT_EQ(log.contains(QStringLiteral("提示：已启用强制发布，继续执行")), c.forcepost) << c.name;
        // Forcing changes the result of the upload, not what is sent: the invalid file does not
        // reach the server either way.
        EXPECT_FALSE(QFileInfo::exists(remote.filePath(QStringLiteral("site/") + c.name))) << c.name;
    }
    // Nothing to upload is no failure.
    job.downfiles.clear();
    job.upfiles.clear();
    EXPECT_TRUE(upload());
}

TEST_F(FtpUploadTest, FoldersTheRuleCannotMean)
{
    startServer();
    addFile("a.jpg", bytesOf(100, 'a'));
    struct Case
    {
        QString pathfile;
        QString subFolder;
        const char *line;
    } cases[] = {
        {"/a|b", "", "错误：FTP附件目录参数错误，请检查设置"},
        {"C:/x", "", "错误：FTP附件目录参数错误，请检查设置"},
        {"/site", "2024:01", "错误：文件子目录名称[ 2024:01 ]无效"},
        {"/site", "../x", "错误：文件子目录名称[ ../x ]无效"},
    };
    // The first two cases are refused for the base folder, the last two for the sub folder, whose
    // text is quoted in the message.
    for (const Case &c : cases) {
        job.datapost.pathfile = c.pathfile;
        job.datapost.filesubpath = c.subFolder;
        EXPECT_FALSE(upload()) << c.pathfile.toStdString() << c.subFolder.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << c.line;
    }
    EXPECT_TRUE(commands().isEmpty()); // no connection was made

    EXPECT_EQ(RemoteUploadFolder("\\", ""), "");
    EXPECT_TRUE(IsValidRemoteFolder(RemoteUploadFolder("/", "")));
    EXPECT_EQ(RemoteUploadFolder("web\\up/", "\\2024\\03\\"), "/web/up/2024/03");
    EXPECT_EQ(RemoteUploadFolder("/web/../up", ""), "/web/../up"); // the user's own base folder
}

TEST_F(FtpUploadTest, LoginsThatFail)
{
    startServer();
    runState().NetAttempts = 2;
    addFile("a.jpg", bytesOf(100, 'a'));
    job.datapost.FTPpsw = QStringLiteral("wrong-password");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(upload());
    EXPECT_LT(clock.elapsed(), 20000);
    // One line for each of the two attempts: a refused login is retried like other failures.
    EXPECT_EQ(log.text(WorkView::Info).count(QStringLiteral("错误：FTP连接失败")), 2);
    EXPECT_FALSE(log.text(WorkView::Info).contains("wrong-password"));

    // A kept plain session never serves a rule that asks for TLS: the plain server refuses TLS, so the
    // upload fails instead of sending the file unencrypted.
    job.datapost.FTPpsw = QStringLiteral("secret9");
    EXPECT_TRUE(upload());
    job.datapost.useftps = true;
    // The file from the successful upload has to go, or the check below would find it and say
    // nothing about the TLS attempt.
    QFile::remove(remote.filePath("site/a.jpg"));
    EXPECT_FALSE(upload());
    EXPECT_FALSE(QFileInfo::exists(remote.filePath("site/a.jpg")));
}

TEST_F(FtpUploadTest, FtpsChecksTheServersCertificate)
{
    TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    startServer({}, certificates.strangerCertFile(), certificates.strangerKeyFile());
    // This setting lives outside the fixture, so the test takes it back at its end.
    setExtraCaFile(certificates.caFile());
    job.datapost.useftps = true;
    job.datapost.FTPpasv = 0; // TLS always uses passive mode
    addFile("a.jpg", bytesOf(100, 'a'));
    EXPECT_FALSE(upload());
    EXPECT_TRUE(log.contains(QStringLiteral("错误：FTP连接失败")));

    // The client of the old server is released and that server destroyed before the next one
    // starts. startServer() alone would construct the new server while the old one still ran,
    // since the pointer is replaced afterwards. It also gives the rule the new port.
    ReleaseUploadClients();
    server.reset();
    startServer({}, certificates.certFile(), certificates.keyFile());
    EXPECT_TRUE(upload());
    EXPECT_EQ(remoteFile("site/a.jpg"), bytesOf(100, 'a'));
    // The rule asked for active mode, yet the setting is still passive after the upload, in
    // contrast to the refused passive mode above, which leaves it false.
    EXPECT_TRUE(FtpPassiveMode);
    setExtraCaFile(QString());
}

TEST_F(FtpUploadTest, OneLoginServesManyArticlesAndADroppedSessionCostsNoAttempt)
{
    startServer({.idleTimeoutSeconds = 1});
    // Twenty uploads with different names and sizes, 200 to 219 bytes, so none can be skipped as
    // already present. ASSERT_TRUE ends the test at the first failure.
    for (int article = 0; article < 20; ++article) {
        job.downfiles.clear();
        addFile(QStringLiteral("f%1.jpg").arg(article), bytesOf(200 + article, 'f'));
        ASSERT_TRUE(upload()) << article;
    }
    EXPECT_EQ(commands().filter("LOGIN").size(), 1);
    ASSERT_NE(UploadFtpClient(), nullptr);
    EXPECT_TRUE(UploadFtpClient()->Connected());

    // The server closes the idle session; with a single attempt the next article still goes up.
    QThread::msleep(1600);
    job.downfiles.clear();
    addFile("late.jpg", bytesOf(300, 'l'));
    EXPECT_TRUE(upload());
    // The second login took place although SetUp() allows one attempt, so reconnecting a dropped
    // session is not counted as a failed attempt.
    EXPECT_EQ(commands().filter("LOGIN").size(), 2);
}

TEST_F(FtpUploadTest, DeletingAfterUploadKeepsOtherArticlesFiles)
{
    startServer();
    plan.deldownfile = true;
    // Listed in the job but not written by it. The file is uploaded like the other one and is the
    // one that must survive deldownfile.
    addFile("earlier.jpg", bytesOf(100, 'e'), false);
    addFile("mine.jpg", bytesOf(100, 'm'));
    EXPECT_TRUE(upload());
    EXPECT_TRUE(QFileInfo::exists(local.filePath("earlier.jpg")));
    EXPECT_FALSE(QFileInfo::exists(local.filePath("mine.jpg")));
    EXPECT_EQ(remoteFile("site/earlier.jpg"), bytesOf(100, 'e'));
}

TEST_F(FtpUploadTest, AStopEndsTheUploadAtOnce)
{
    startServer();
    // During the delay between files.
    job.datapost.ftpdelay = 30;
    addFile("a.jpg", bytesOf(100, 'a'));
    addFile("b.jpg", bytesOf(100, 'b'));
    // The hook sets the stop once the first success is logged. Files go last first, so b.jpg has
    // arrived by then and a.jpg is still to come.
    Installed idle(services().idle, [this] {
        if (log.contains(QStringLiteral("状态：成功上传文件为：")))
            runState().StopRequested = true;
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(upload());
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(QFileInfo::exists(remote.filePath("site/b.jpg")));
    EXPECT_FALSE(QFileInfo::exists(remote.filePath("site/a.jpg")));
}

// Closes the main window as soon as data moves: a stop, the transfers aborted and the kept clients handed
// in for release, all from inside the running upload.
class CloseWhenDataMoves : public NetStatusSink
{
public:
    CloseWhenDataMoves() : m_installed(services().netStatus, this) {}
    void setNetStatusText(const QString &text) override
    {
        // The check of StopRequested makes this act once, even if the same text is reported again
        // during the transfer.
        if (text == QStringLiteral("正在传送数据") && !runState().StopRequested) {
            runState().StopRequested = true;
            AbortUploadTransfers();
            ReleaseUploadClients();
            // Taken right after the release request, still inside the upload, to show that the
            // client in use outlives that request.
            clientAfterRelease = UploadFtpClient();
        }
    }
    TXclftp *clientAfterRelease = nullptr;
    void setNetProgress(int) override {}
    int netProgress() const override { return 0; }

private:
    // Declared last, so the sink is installed when the other members exist and is removed before
    // they are destroyed.
    Installed<NetStatusSink *> m_installed;
};

TEST_F(FtpUploadTest, AStopDuringALargeTransferAbortsIt)
{
    startServer();
    const qint64 size = qint64(50) * 1024 * 1024;
    {
        // Written in blocks of 1 MiB so the test does not hold the 50 MiB in memory. addFile()
        // wants the whole content at once, so the job's two lists are filled by hand below.
        QFile file(local.filePath("large.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block = bytesOf(1024 * 1024, 'L');
        for (int i = 0; i < 50; ++i)
            file.write(block);
    }
    job.downfiles.append({.name = "large.bin", .written = true});
    job.upfiles = QStringLiteral("http://site.example/large.bin");
    CloseWhenDataMoves closer;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(upload());
    EXPECT_LT(clock.elapsed(), 10000);
    // A partial file is smaller than the original. QFileInfo reports 0 for a file that does not
    // exist, so a stop before the first byte was stored passes too.
    EXPECT_LT(QFileInfo(remote.filePath("site/large.bin")).size(), size);
    EXPECT_NE(closer.clientAfterRelease, nullptr); // never freed under the running upload
    EXPECT_EQ(UploadFtpClient(), nullptr);         // but once it returned
}

// The Stop button while data moves: the run control aborts the kept client's transfer.
class ClickStopWhenDataMoves : public NetStatusSink
{
public:
    ClickStopWhenDataMoves() : m_installed(services().netStatus, this) {}
    void setNetStatusText(const QString &text) override
    {
        // Runs within the upload's own call, so stopByHand() has to work while
        // UploadArticleFiles() is still on the stack.
        if (text == QStringLiteral("正在传送数据") && !runState().StopRequested)
            control.stopByHand();
    }
    void setNetProgress(int) override {}
    int netProgress() const override { return 0; }
    PipelineRunControl control;

private:
    // Placed after control, which therefore exists for as long as the sink is installed.
    Installed<NetStatusSink *> m_installed;
};

TEST_F(FtpUploadTest, TheStopButtonAbortsARunningUpload)
{
    startServer();
    const QByteArray large = bytesOf(50 * 1024 * 1024, 'S');
    addFile("large.bin", large);
    ClickStopWhenDataMoves stopButton;
    // The upload is called directly, without a pipeline around it, so the test itself marks the
    // run as working before the stop arrives.
    runState().Working = true;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(upload());
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_LT(QFileInfo(remote.filePath("site/large.bin")).size(), large.size());
    EXPECT_TRUE(log.contains(QStringLiteral("状态：正在停止工作")));
}

} // namespace
