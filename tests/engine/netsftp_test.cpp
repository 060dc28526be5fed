/*
 * Exercises the SFTP client against a real SSH server on the loopback address, and the known-hosts
 * matching that decides whether it may connect. Open checks the server's key against two files; a
 * refusal leaves the key and its status in globals, from which a test can accept the key and open
 * again. Transfers then run relative to the folder the client has entered. The last test needs no
 * server and checks single known-hosts lines directly.
 */
#include "engine/net/knownhosts.h"
#include "engine/net/netglobals.h"
#include "engine/net/xclsftp.h"
#include "support/netfixtures.h"
#include "support/recording.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One server is shared by the whole suite, while the client, the temporary folders and the
// recorders are new for each test. Neither known-hosts file exists at the start of a test, so the
// server's key begins as unknown.
class NetSftpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new SshTestServer; }
    static void TearDownTestSuite() { delete server; }
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a server that did not
        // start is reported once, with its output.
        ASSERT_TRUE(server->ok()) << server->output().toStdString();
        runState().StopRequested = runState().TimedOut = false;
        runState().ReadTimeoutSeconds = 10;
        setUserKnownHostsFile(files.filePath("user_known_hosts"));
        setProgramKnownHostsFile(files.filePath("known_hosts"));
        client.Server = QStringLiteral("127.0.0.1");
        client.Port = server->port();
        client.UserName = server->userName();
        client.PrivateKeyFile = server->clientKeyFile();
    }
    void TearDown() override
    {
        // The paths point into a temporary folder that is deleted with the fixture, so they must
        // not stay set for later tests.
        setUserKnownHostsFile(QString());
        setProgramKnownHostsFile(QString());
    }
    // Known-hosts files write a host on a port other than 22 as [host]:port; a bare address would
    // not match this server.
    QString hostName() const { return QStringLiteral("[127.0.0.1]:%1").arg(server->port()); }

    static inline SshTestServer *server = nullptr;
    QTemporaryDir files;
    QTemporaryDir remote;
    TXclsftp client;
    RecordingLogSink log;
    RecordingNetStatus status;
};

TEST_F(NetSftpTest, UnknownAndChangedHostKeysAreRefused)
{
    EXPECT_FALSE(client.Open());
    EXPECT_TRUE(client.HostKeyRefused);
    EXPECT_EQ(LastRefusedHostKeyStatus, HostKeyStatus::Unknown);
    const QString fingerprint = LastRefusedHostKey.fingerprint();
    EXPECT_TRUE(fingerprint.startsWith("SHA256:"));
    EXPECT_TRUE(log.contains(fingerprint)) << log.text(WorkView::Info).toStdString();

    // A different key of the same type listed for this host (in the user's file) means the key changed.
    writeTestFile(files.filePath("user_known_hosts"),
                  (hostName() + " " + server->otherHostKeyLine() + "\n").toUtf8());
    // The host is now listed with the same key type but other key data, which turns the status
    // from Unknown into Changed. Both are refused.
    EXPECT_FALSE(client.Open());
    EXPECT_EQ(LastRefusedHostKeyStatus, HostKeyStatus::Changed);

    // The user's own file is honoured, hashed names included.
    writeTestFile(files.filePath("user_known_hosts"),
                  (hostName() + " " + server->hostKeyLine() + "\n").toUtf8());
    EXPECT_TRUE(client.Open()) << client.ErrorText.toStdString();
}

TEST_F(NetSftpTest, AcceptedKeyAllowsTransfersAndFolders)
{
    // This refusal is a needed step: it fills LastRefusedHostKey, which AddKnownHost stores so
    // that the second Open succeeds.
    EXPECT_FALSE(client.Open());
    ASSERT_TRUE(AddKnownHost(LastRefusedHostKey));
    ASSERT_TRUE(client.Open()) << client.ErrorText.toStdString();
    EXPECT_TRUE(status.texts.contains(QStringLiteral("FTP已连接")));

    const QString base = remote.path() + "/site";
    // Neither site nor its subfolders exist yet, so the call has to create each level, with a
    // space in one name. It also enters the last one, and the bare remote names below resolve
    // there.
    ASSERT_TRUE(client.DoOpenCreatDir(base + "/a b/c"));
    EXPECT_TRUE(QFileInfo(remote.filePath("site/a b/c")).isDir());
    EXPECT_EQ(client.CurrentDir(), base + "/a b/c");

    QByteArray content;
    // The numbers 0 to 9999 with commas give 20 + 270 + 3600 + 45000 = 48890 bytes. Since the text
    // keeps changing, a lost, repeated or misplaced piece shows up in the comparison.
    for (int i = 0; i < 10000; ++i)
        content += QByteArray::number(i) + ',';
    writeTestFile(files.filePath("up.txt"), content);
    // A missing file reports -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(client.FileSize("up.txt"), -1);
    ASSERT_TRUE(client.PutFile(files.filePath("up.txt"), "up.txt"));
    EXPECT_EQ(client.FileSize("up.txt"), content.size());

    // Resume: the remote holds a part; the rest is written at its end.
    writeTestFile(remote.filePath("site/a b/c/part.txt"), content.left(700));
    // The offset equals the part already there: 700 bytes stay and the remaining 48190 are sent.
    // Comparing the size first gives a short message before the full content is compared.
    ASSERT_TRUE(client.PutFile(files.filePath("up.txt"), "part.txt", 700));
    EXPECT_EQ(readTestFile(remote.filePath("site/a b/c/part.txt")).size(), content.size());
    EXPECT_EQ(readTestFile(remote.filePath("site/a b/c/part.txt")), content);

    ASSERT_TRUE(client.GetFile("up.txt", files.filePath("down.txt")));
    EXPECT_EQ(readTestFile(files.filePath("down.txt")), content);
    // Failing to enter a folder is an ordinary error and must leave the session open.
    EXPECT_FALSE(client.ChangeDir(base + "/missing"));
    EXPECT_TRUE(client.Connected());
    client.Close();
    EXPECT_FALSE(client.Connected());
}

TEST(NetKnownHosts, HashedNamesPatternsAndRevokedKeys)
{
    QTemporaryDir dir;
    // The key data is a 4-byte length, the 11-byte type name, another length and 3 bytes: 4 + 11 +
    // 4 + 3 = 22. The count is passed because the zero bytes would end a C string early, and the
    // literal is split so that "abc" is not read as more hex digits.
    SshHostKey key{QStringLiteral("files.example"), 2222,
                   QByteArray("\0\0\0\x0bssh-ed25519\0\0\0\x03"
                              "abc",
                              22)};
    const QByteArray field = key.keyType() + ' ' + key.blob.toBase64();
    const QByteArray salt = "0123456789abcdef0123";
    // A hashed entry holds the salt and the HMAC-SHA1 of the host name keyed with that salt, both
    // in base64 after the |1| mark. The hashed name includes the brackets and port.
    const QByteArray hash =
        QMessageAuthenticationCode::hash("[files.example]:2222", salt, QCryptographicHash::Sha1);
    // The wildcard line also carries a negated name that does not match this host, so it must not
    // spoil the match. The Changed line keeps the host and type but has other key data, the
    // @revoked mark wins over a matching key, and a line starting with # counts for nothing.
    struct Case
    {
        QByteArray line;
        HostKeyStatus expected;
    } cases[] = {
        {"[files.example]:2222 " + field, HostKeyStatus::Known},
        {"|1|" + salt.toBase64() + "|" + hash.toBase64() + " " + field, HostKeyStatus::Known},
        {"[*.example]:2222,!other " + field, HostKeyStatus::Known},
        {"files.example " + field, HostKeyStatus::Unknown}, // port 22 only
        {"[files.example]:2222 ssh-ed25519 " + QByteArray("other").toBase64(), HostKeyStatus::Changed},
        {"@revoked [files.example]:2222 " + field, HostKeyStatus::Revoked},
        {"# [files.example]:2222 " + field, HostKeyStatus::Unknown},
    };
    for (const Case &c : cases) {
        writeTestFile(dir.filePath("kh"), c.line + "\n");
        EXPECT_EQ(CheckHostKeyIn(key, {dir.filePath("kh")}), c.expected) << c.line.toStdString();
    }
}

} // namespace
