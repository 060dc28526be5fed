/*
 * Runs article uploads over SFTP and checks host keys, key and password logins, skipping of
 * complete files, change of server or protocol, and a stop during a transfer. The fixture's two
 * servers are shared by its tests, while folders, job and known-hosts files are new for each test.
 * Calls go through UploadArticleFiles(), which keeps its client for the next article, so several
 * tests look at UploadSftpClient() and UploadFtpClient() between uploads. The password test stands
 * apart from the fixture and does its own setup and cleanup.
 */
#include "engine/net/curltransfer.h"
#include "engine/net/knownhosts.h"
#include "engine/net/netglobals.h"
#include "engine/net/xclftp.h"
#include "engine/net/xclsftp.h"
#include "engine/platform/services.h"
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
#include <gtest/gtest.h>

namespace {

// The offsets repeat after 59 bytes, so seed 'a' gives 'a' + 0, 13, 26, 39, 52 and then 65 % 59 =
// 6. Content with another seed differs at every index, which shows whether old remote bytes were
// kept.
QByteArray bytesOf(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + (i * 13) % 59);
    return bytes;
}

// Uploads to two OpenSSH servers (key logins), whose host keys the test's known_hosts file lists.
class SftpUploadTest : public ::testing::Test
{
protected:
    // The servers are started once for the whole suite and serve its tests in turn, so a test must
    // not leave them in a state that another would notice.
    static void SetUpTestSuite()
    {
        first = new SshTestServer;
        second = new SshTestServer;
    }
    static void TearDownTestSuite()
    {
        delete first;
        delete second;
    }
    void SetUp() override
    {
        ASSERT_TRUE(first->ok()) << first->output().toStdString();
        ASSERT_TRUE(second->ok()) << second->output().toStdString();
        // Both known-hosts files point into the test's own folder, so the keys of the person
        // running the tests are neither consulted nor changed.
        setUserKnownHostsFile(hosts.filePath("user_known_hosts"));
        setProgramKnownHostsFile(hosts.filePath("known_hosts"));
        trust(*first);
        trust(*second);
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
        job.datacj.down = true;
        job.savepath = local.path() + "/";
        job.posttime = QDateTime::currentDateTime();
        useServer(*first);
        job.datapost.FTP = true;
        job.datapost.usesftp = true;
        // The rule names the full path of the temporary folder. Both servers run on this machine
        // and can write there, which is why remoteFile() works whichever of them was used.
        job.datapost.pathfile = remote.path() + "/site";
    }
    void TearDown() override
    {
        // The client and the settings below live outside the fixture and would otherwise reach the
        // next test, whose folders are different ones.
        ReleaseUploadClients();
        setUploadSftpKeyFile(QString());
        setUserKnownHostsFile(QString());
        setProgramKnownHostsFile(QString());
        closeIdleConnections();
    }
    void trust(const SshTestServer &server)
    {
        QFile file(hosts.filePath("user_known_hosts"));
        file.open(QIODevice::Append);
        file.write(
            QStringLiteral("[127.0.0.1]:%1 %2\n").arg(server.port()).arg(server.hostKeyLine()).toUtf8());
    }
    void useServer(const SshTestServer &server)
    {
        // Changes the rule and the login key together, since one without the other would be
        // refused. The kept client is left as it is, so the next upload has to notice the change
        // of server by itself.
        job.datapost.FTPserver = QStringLiteral("127.0.0.1");
        job.datapost.FTPport = server.port();
        job.datapost.FTPuser = server.userName();
        setUploadSftpKeyFile(server.clientKeyFile()); // each test server admits its own key
    }
    void addFile(const QString &name, const QByteArray &bytes)
    {
        writeTestFile(local.filePath(name), bytes);
        job.downfiles.append({.name = name, .written = true});
        job.upfiles += (job.upfiles.isEmpty() ? "" : ",") + QStringLiteral("http://site.example/") + name;
    }
    QByteArray remoteFile(const QString &name) const { return readTestFile(remote.filePath("site/" + name)); }
    bool upload() { return UploadArticleFiles(job, plan, document); }

    // Static because the suite-wide setup fills them before a fixture object exists.
    static inline SshTestServer *first = nullptr;
    static inline SshTestServer *second = nullptr;
    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    RecordingLogSink log;
    QTemporaryDir hosts;
    QTemporaryDir local;
    QTemporaryDir remote;
    TRDataFile job;
    TRDataPlan plan;
    Json document = Json::object();
};

TEST_F(SftpUploadTest, FilesAreSentVerifiedAndSkippedWhenComplete)
{
    addFile("a.jpg", bytesOf(3000, 'a'));
    addFile("b.jpg", bytesOf(5000, 'b'));
    addFile("c.jpg", bytesOf(2000, 'c'));
    QDir().mkpath(remote.filePath("site"));
    writeTestFile(remote.filePath("site/b.jpg"), bytesOf(5000, 'b')); // complete already
    // Had the upload resumed this file, its first 700 bytes would still be the 'z' pattern, and
    // the comparison with the 'c' pattern below would fail.
    writeTestFile(remote.filePath("site/c.jpg"), bytesOf(700, 'z'));  // another article's, shorter
    EXPECT_TRUE(upload());
    EXPECT_EQ(remoteFile("a.jpg"), bytesOf(3000, 'a'));
    EXPECT_EQ(remoteFile("b.jpg"), bytesOf(5000, 'b'));
    EXPECT_EQ(remoteFile("c.jpg"), bytesOf(2000, 'c')); // put whole, not appended to
    EXPECT_TRUE(log.contains(QStringLiteral("状态：文件已存在")));
    EXPECT_FALSE(log.contains(QStringLiteral("状态：开始续传文件")));
    EXPECT_TRUE(log.contains(QStringLiteral("状态：成功上传文件为：\r\n      ") + remote.path() +
                             "/site/a.jpg (3000 字节)"));
}

TEST_F(SftpUploadTest, UnknownAndChangedHostKeysFail)
{
    // No entry is written under this name, so the server's key is unknown although SetUp() listed
    // it in the other file.
    setUserKnownHostsFile(hosts.filePath("empty_known_hosts"));
    addFile("a.jpg", bytesOf(100, 'a'));
    runState().NetAttempts = 2;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(upload());
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(log.contains(QStringLiteral("错误：FTP连接失败")));
    // The log has to show the fingerprint of the refused key, in the SHA256 form that OpenSSH
    // prints.
    EXPECT_TRUE(log.contains(QStringLiteral("SHA256:")));

    // Host and port match the running server but the key is a different one, which is the case of
    // a changed key rather than an unknown one.
    writeTestFile(
        hosts.filePath("changed_known_hosts"),
        QStringLiteral("[127.0.0.1]:%1 %2\n").arg(first->port()).arg(first->otherHostKeyLine()).toUtf8());
    setUserKnownHostsFile(hosts.filePath("changed_known_hosts"));
    EXPECT_FALSE(upload());
    // Checked after both refusals: neither of them let the file through.
    EXPECT_FALSE(QFileInfo::exists(remote.filePath("site/a.jpg")));
}

TEST_F(SftpUploadTest, AnotherServerCostsNoAttemptAndTheOtherProtocolsClientIsFreed)
{
    addFile("a.jpg", bytesOf(100, 'a'));
    EXPECT_TRUE(upload());
    TXclsftp *kept = UploadSftpClient();
    ASSERT_NE(kept, nullptr);

    // The next article goes to the other server, with one attempt only.
    useServer(*second);
    job.downfiles.clear();
    addFile("b.jpg", bytesOf(200, 'b'));
    EXPECT_TRUE(upload());
    EXPECT_EQ(remoteFile("b.jpg"), bytesOf(200, 'b'));
    EXPECT_FALSE(log.contains(QStringLiteral("错误：FTP上传失败")));

    // And back, on the kept connection's server change again.
    useServer(*first);
    // b.jpg is already complete in the shared folder, so this call is about reaching the first
    // server again and not about moving data.
    EXPECT_TRUE(upload());

    // FTP -> SFTP -> FTP: each switch frees the client of the protocol left.
    QTemporaryDir ftpRoot;
    FtpTestServer ftp(ftpRoot.path(), "uploader", "secret9");
    ASSERT_TRUE(ftp.ok());
    // A copy, so that job keeps its SFTP rule for the way back. The server address is the same for
    // both protocols; port, login, password and folder are not.
    TRDataFile ftpJob = job;
    ftpJob.datapost.usesftp = false;
    ftpJob.datapost.FTPport = ftp.port();
    ftpJob.datapost.FTPuser = QStringLiteral("uploader");
    ftpJob.datapost.FTPpsw = QStringLiteral("secret9");
    ftpJob.datapost.pathfile = QStringLiteral("/site");
    EXPECT_TRUE(UploadArticleFiles(ftpJob, plan, document));
    // The client of the protocol just left is gone as soon as the upload with the other one has
    // returned.
    EXPECT_EQ(UploadSftpClient(), nullptr);
    EXPECT_NE(UploadFtpClient(), nullptr);
    EXPECT_TRUE(upload());
    EXPECT_EQ(UploadFtpClient(), nullptr);
    EXPECT_NE(UploadSftpClient(), nullptr);
    EXPECT_EQ(readTestFile(ftpRoot.filePath("site/b.jpg")), bytesOf(200, 'b'));
}

// A stop and the transfer abort as soon as data moves.
class StopWhenDataMoves : public NetStatusSink
{
public:
    StopWhenDataMoves() : m_installed(services().netStatus, this) {}
    void setNetStatusText(const QString &text) override
    {
        // Acts on the first report of moving data; later reports find StopRequested set and do
        // nothing.
        if (text == QStringLiteral("正在传送数据") && !runState().StopRequested) {
            runState().StopRequested = true;
            AbortUploadTransfers();
        }
    }
    void setNetProgress(int) override {}
    int netProgress() const override { return 0; }

private:
    // Takes the sink out again when the object goes out of scope, at the end of the test that
    // declared it.
    Installed<NetStatusSink *> m_installed;
};

TEST_F(SftpUploadTest, AStopDuringATransferEndsIt)
{
    const QByteArray large = bytesOf(20 * 1024 * 1024, 'L');
    addFile("large.bin", large);
    StopWhenDataMoves stopper;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(upload());
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_LT(QFileInfo(remote.filePath("site/large.bin")).size(), large.size());
    // No release was requested, so a stop alone aborts the transfer and leaves the client in
    // place.
    EXPECT_NE(UploadSftpClient(), nullptr);
}

// Uses no fixture, because the server here logs in by password and the shared ones by key. The
// same rule is tried with a wrong password first and then with the right one.
TEST(SftpPasswordUpload, APasswordLoginUploads)
{
    RunStateGuard runStateGuard;
    RecordingLogSink log;
    QTemporaryDir root, local, hosts;
    PasswordSftpTestServer server(root.path(), QStringLiteral("uploader"), QStringLiteral("pass-word7"));
    // Nothing outside this function has been changed yet except what the guards put back, so
    // leaving here needs no cleanup.
    ASSERT_TRUE(server.ok()) << server.output().toStdString();
    setUserKnownHostsFile(hosts.filePath("user_known_hosts"));
    setProgramKnownHostsFile(hosts.filePath("known_hosts"));
    writeTestFile(
        hosts.filePath("user_known_hosts"),
        QStringLiteral("[127.0.0.1]:%1 %2\n").arg(server.port()).arg(server.hostKeyLine()).toUtf8());
    runState().NetAttempts = 1;
    runState().ReadTimeoutSeconds = 10;

    TRDataFile job;
    TRDataPlan plan;
    job.datacj.down = true;
    job.savepath = local.path() + "/";
    job.datapost.FTP = job.datapost.usesftp = true;
    job.datapost.FTPserver = QStringLiteral("127.0.0.1");
    job.datapost.FTPport = server.port();
    job.datapost.FTPuser = QStringLiteral("uploader");
    job.datapost.FTPpsw = QStringLiteral("wrong");
    // Unlike in the fixture, this path is relative to the server's root: the file is expected at
    // up/files below root, folders that the test does not create.
    job.datapost.pathfile = QStringLiteral("/up/files");
    writeTestFile(local.filePath("a b.jpg"), bytesOf(4000, 'p'));
    job.downfiles.append({.name = "a b.jpg", .written = true});
    // The address is percent-encoded while the local name has a real blank. The remote file has to
    // carry the blank.
    job.upfiles = QStringLiteral("http://site.example/a%20b.jpg");

    EXPECT_FALSE(UploadArticleFiles(job, plan, Json::object()));
    EXPECT_TRUE(log.contains(QStringLiteral("错误：FTP连接失败")));
    job.datapost.FTPpsw = QStringLiteral("pass-word7");
    EXPECT_TRUE(UploadArticleFiles(job, plan, Json::object()));
    EXPECT_EQ(readTestFile(root.filePath("up/files/a b.jpg")), bytesOf(4000, 'p'));
    // The password that worked must not appear in the log shown to the user, not even after a
    // successful login.
    EXPECT_FALSE(log.text(WorkView::Info).contains("pass-word7"));

    // Done by hand while the server object still exists, since no TearDown() does it here.
    ReleaseUploadClients();
    setUserKnownHostsFile(QString());
    setProgramKnownHostsFile(QString());
    closeIdleConnections();
}

} // namespace
