#include "engine/net/curltransfer.h"
#include "engine/net/netglobals.h"
#include "engine/net/nethttp.h"
#include "engine/net/xclftp.h"
#include "engine/platform/idle.h"
#include "support/netfixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray content()
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += QByteArray::number(i) + ' ';
    return bytes;
}

class NetFtpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = new QTemporaryDir;
        QDir(root->path()).mkpath("pub");
        writeTestFile(root->filePath("pub/file.bin"), content());
        writeTestFile(root->filePath("pub/nosize.bin"), content());
        server = new FtpTestServer(root->path(), "user", "secret");
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete root;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->ok()) << server->output().toStdString();
        runState().StopRequested = runState().TimedOut = false;
        runState().ReadTimeoutSeconds = 10;
        FtpPassiveMode = true;
    }
    QString url(const QString &path, const QString &password = "secret") const
    {
        return QStringLiteral("ftp://user:%1@127.0.0.1:%2%3").arg(password).arg(server->port()).arg(path);
    }
    TXclftp connected() { return {}; }
    // Downloads into the local folder: name goes in as the proposed name and comes back as the name used.
    int download(QString &name, const QString &address, int sameMode, int nameType = 0)
    {
        DownloadReply reply;
        const int result = FtpDownloadFile({.url = address,
                                            .folder = local.path(),
                                            .name = name,
                                            .nameType = nameType,
                                            .sameMode = sameMode},
                                           reply);
        name = reply.name;
        return result;
    }

    static inline QTemporaryDir *root = nullptr;
    static inline FtpTestServer *server = nullptr;
    QTemporaryDir local;
    RecordingNetStatus status;
};

TEST_F(NetFtpTest, DownloadsInPassiveAndActiveMode)
{
    for (bool passive : {true, false}) {
        FtpPassiveMode = passive;
        QString name = QStringLiteral("copy");
        EXPECT_EQ(download(name, url("/pub/file.bin"), 2, 1), FtpDownloadDone) << passive;
        EXPECT_EQ(name, "copy.bin");
        EXPECT_EQ(readTestFile(local.filePath("copy.bin")), content());
        EXPECT_FALSE(QFile::exists(local.filePath("copy.bin._tmp")));
        EXPECT_EQ(FtpPassiveMode, passive);
    }
    // A server that tells no sizes still serves the file; only the skip mode cannot compare.
    QString name = QStringLiteral("nosize.bin");
    EXPECT_EQ(download(name, url("/pub/nosize.bin"), 1), FtpDownloadDone);
    EXPECT_EQ(readTestFile(local.filePath("nosize.bin")), content());
    EXPECT_EQ(download(name, url("/pub/nosize.bin"), 1), FtpDownloadFailed);
    // The HTTP client does not speak FTP.
    PageReply page;
    EXPECT_FALSE(HttpGetPage({.url = url("/pub/file.bin"), .codepage = 65001}, page));
    EXPECT_TRUE(status.texts.contains(QStringLiteral("FTP已连接")));
    EXPECT_TRUE(status.texts.contains(QStringLiteral("正在传送数据")));
    EXPECT_EQ(CurrentFtpDownloadClient, nullptr);
    EXPECT_FALSE(runState().NetBusy);
}

TEST_F(NetFtpTest, SameFileModesAndResumeFromTheTransferFile)
{
    QString name = QStringLiteral("file.bin");
    writeTestFile(local.filePath("file.bin"), QByteArray(content().size(), 'x'));
    EXPECT_EQ(download(name, url("/pub/file.bin"), 1), FtpDownloadSameFilePresent);
    EXPECT_EQ(readTestFile(local.filePath("file.bin")), QByteArray(content().size(), 'x'));

    // Rename mode keeps the existing file and picks a free name.
    name = QStringLiteral("file.bin");
    EXPECT_EQ(download(name, url("/pub/file.bin"), 0), FtpDownloadDone);
    EXPECT_NE(name, "file.bin");
    EXPECT_EQ(readTestFile(local.filePath(name)), content());
    EXPECT_EQ(readTestFile(local.filePath("file.bin")), QByteArray(content().size(), 'x'));

    name = QStringLiteral("file.bin");
    EXPECT_EQ(download(name, url("/pub/file.bin"), 2), FtpDownloadDone);
    EXPECT_EQ(readTestFile(local.filePath("file.bin")), content());

    // A shorter local file of that name is not appended to; a transfer file of ours is resumed (its own
    // first bytes stay, which shows that only the rest was received).
    writeTestFile(local.filePath("other.bin"), "short");
    name = QStringLiteral("other.bin");
    EXPECT_EQ(download(name, url("/pub/file.bin"), 1), FtpDownloadDone);
    EXPECT_EQ(readTestFile(local.filePath("other.bin")), content());
    // Rename mode does not overwrite a file of another size either.
    writeTestFile(local.filePath("mine.bin"), "mine");
    name = QStringLiteral("mine.bin");
    EXPECT_EQ(download(name, url("/pub/file.bin"), 0), FtpDownloadDone);
    EXPECT_NE(name, "mine.bin");
    EXPECT_EQ(readTestFile(local.filePath(name)), content());
    EXPECT_EQ(readTestFile(local.filePath("mine.bin")), "mine");

    const QByteArray half = QByteArray(1000, '#');
    writeTestFile(local.filePath("resumed.bin._tmp"), half);
    name = QStringLiteral("resumed.bin");
    EXPECT_EQ(download(name, url("/pub/file.bin"), 2), FtpDownloadDone);
    EXPECT_EQ(readTestFile(local.filePath("resumed.bin")), half + content().mid(1000));
}

TEST_F(NetFtpTest, StopLeavesTheTransferFileAndTheNextCallResumesIt)
{
    QByteArray big;
    for (int i = 0; big.size() < 30 * 1024 * 1024; ++i)
        big += QByteArray::number(i) + '\n';
    writeTestFile(root->filePath("pub/big.bin"), big);
    services().idle = [&] {
        if (QFileInfo(local.filePath("big.bin._tmp")).size() > 0)
            runState().StopRequested = true;
    };
    QString name = QStringLiteral("big.bin");
    EXPECT_EQ(download(name, url("/pub/big.bin"), 2), FtpDownloadFailed);
    services().idle = nullptr;
    const qint64 part = QFileInfo(local.filePath("big.bin._tmp")).size();
    EXPECT_GT(part, 0);
    EXPECT_LT(part, big.size());
    EXPECT_FALSE(QFile::exists(local.filePath("big.bin")));

    runState().StopRequested = false;
    EXPECT_EQ(download(name, url("/pub/big.bin"), 2), FtpDownloadDone);
    EXPECT_TRUE(readTestFile(local.filePath("big.bin")) == big);
    EXPECT_FALSE(QFile::exists(local.filePath("big.bin._tmp")));
}

TEST_F(NetFtpTest, FailuresSwitchThePassiveModeOnlyAfterReachingTheFolder)
{
    QString name = QStringLiteral("x");
    EXPECT_EQ(download(name, url("/pub/missing.bin"), 2), FtpDownloadFailed);
    EXPECT_FALSE(FtpPassiveMode);
    EXPECT_EQ(download(name, url("/pub/missing.bin"), 2), FtpDownloadFailed);
    EXPECT_TRUE(FtpPassiveMode);
    EXPECT_EQ(download(name, url("/pub/file.bin", "wrong"), 2), FtpDownloadFailed);
    EXPECT_EQ(download(name, url("/nofolder/file.bin"), 2), FtpDownloadFailed);
    EXPECT_TRUE(FtpPassiveMode);
    EXPECT_EQ(name, "x");
}

TEST_F(NetFtpTest, SessionCreatesFoldersAndUploadsWithResume)
{
    TXclftp client;
    client.Server = QStringLiteral("127.0.0.1");
    client.Port = server->port();
    client.UserName = QStringLiteral("user");
    client.Password = QStringLiteral("secret");
    EXPECT_FALSE(client.DoOpenCreatDir(QStringLiteral("/up")));
    ASSERT_TRUE(client.Open());
    ASSERT_TRUE(client.DoOpenCreatDir(QStringLiteral("//up/a b/c")));
    EXPECT_TRUE(QFileInfo(root->filePath("up/a b/c")).isDir());
    EXPECT_EQ(client.CurrentDir(), "/up/a b/c");
    EXPECT_TRUE(client.Noop());

    writeTestFile(local.filePath("send.txt"), content());
    EXPECT_EQ(client.FileSize(QStringLiteral("send.txt")), -1);
    writeTestFile(root->filePath("up/a b/c/send.txt"), content().left(500));
    EXPECT_EQ(client.FileSize(QStringLiteral("send.txt")), 500);
    ASSERT_TRUE(client.PutFile(local.filePath("send.txt"), QStringLiteral("send.txt"), 500));
    EXPECT_EQ(readTestFile(root->filePath("up/a b/c/send.txt")), content());
    ASSERT_TRUE(client.PutFile(local.filePath("send.txt"), QStringLiteral("again.txt")));
    EXPECT_TRUE(client.FileExists(QStringLiteral("again.txt")));
    client.Close();
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.Noop());
}

TEST(NetFtpProxy, SiteAndOpenProxiesLogInToTheServerThroughTheProxy)
{
    QTemporaryDir root;
    QTemporaryDir proxyHome;
    QDir(root.path()).mkdir("pub");
    writeTestFile(root.filePath("pub/real.txt"), "on the server");
    FtpTestServer server(root.path(), "user", "secret", {}, {}, proxyHome.path());
    ASSERT_TRUE(server.ok()) << server.output().toStdString();
    runState().StopRequested = false;
    for (int kind : {2, 3}) {
        TXclftp client;
        client.Server = QStringLiteral("files.example");
        client.UserName = QStringLiteral("user");
        client.Password = QStringLiteral("secret");
        client.ProxyType = kind;
        client.ProxyServer = QStringLiteral("127.0.0.1");
        client.ProxyPort = server.port();
        client.ProxyUser = QStringLiteral("proxy");
        client.ProxyPassword = QStringLiteral("proxypass");
        ASSERT_TRUE(client.Open()) << kind << client.ErrorText.toStdString();
        // Only the real user's home holds the file.
        EXPECT_EQ(client.FileSize(QStringLiteral("/pub/real.txt")), 13) << kind;
        client.ProxyPassword = QStringLiteral("wrong");
        EXPECT_FALSE(client.Open()) << kind;
    }
    // USER@HOST: the proxy is logged in to as user@server with the server's password.
    TXclftp client;
    client.Server = QStringLiteral("files.example");
    client.UserName = QStringLiteral("viaproxy");
    client.Password = QStringLiteral("proxied");
    client.ProxyType = 1;
    client.ProxyServer = QStringLiteral("127.0.0.1");
    client.ProxyPort = server.port();
    ASSERT_TRUE(client.Open()) << client.ErrorText.toStdString();
    EXPECT_EQ(client.FileSize(QStringLiteral("/pub/real.txt")), 13);
    client.Password = QStringLiteral("wrong");
    EXPECT_FALSE(client.Open());
}

TEST(NetFtps, CertificateIsChecked)
{
    TestCertificates certs;
    ASSERT_TRUE(certs.ok());
    QTemporaryDir root;
    QTemporaryDir local;
    writeTestFile(root.filePath("f.txt"), "over tls");
    FtpTestServer server(root.path(), "user", "secret", certs.certFile(), certs.keyFile());
    ASSERT_TRUE(server.ok()) << server.output().toStdString();
    runState().StopRequested = false;
    const QString url = QStringLiteral("ftps://user:secret@127.0.0.1:%1/f.txt").arg(server.port());

    const DownloadRequest request{.url = url, .folder = local.path(), .name = QStringLiteral("f.txt")};
    DownloadReply reply;
    EXPECT_EQ(FtpDownloadFile(request, reply), FtpDownloadFailed);
    setExtraCaFile(certs.caFile());
    EXPECT_EQ(FtpDownloadFile(request, reply), FtpDownloadDone);
    EXPECT_EQ(readTestFile(local.filePath("f.txt")), "over tls");
    // Plain FTP to a server that requires TLS is refused by the server.
    EXPECT_EQ(FtpDownloadFile({.url = QString(url).replace("ftps:", "ftp:"),
                               .folder = local.path(),
                               .name = QStringLiteral("g.txt")},
                              reply),
              FtpDownloadFailed);
    setExtraCaFile(QString());
}

} // namespace
