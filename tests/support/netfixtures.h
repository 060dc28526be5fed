#pragma once

#include "engine/platform/netstatus.h"
#include "support/installers.h"
#include "support/programfolder.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The whole content of a file (empty when it cannot be read); writeTestFile is beside the program folder.
QByteArray readTestFile(const QString &path);

// data compressed by zlib: windowBits 31 gives gzip, 15 a zlib stream, -15 raw deflate.
QByteArray compressForTest(const QByteArray &data, int windowBits);

// Records the status texts and progress positions of the network clients, and installs itself.
class RecordingNetStatus : public NetStatusSink
{
public:
    RecordingNetStatus() : m_installed(services().netStatus, this) {}
    void setNetStatusText(const QString &text) override { texts.append(text); }
    void setNetProgress(int value) override { position = value; }
    int netProgress() const override { return position; }

    QStringList texts;
    int position = 0;

private:
    Installed<NetStatusSink *> m_installed;
};

// A throwaway certificate authority and a server certificate for 127.0.0.1 only (so "localhost", which
// reaches the same server without a name lookup, is a host name the certificate does not cover), made with
// the openssl command in a temporary folder.
class TestCertificates
{
public:
    TestCertificates();
    bool ok() const { return m_ok; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString certFile() const { return m_dir.filePath(QStringLiteral("server.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("server.key")); }
    // A self-signed certificate of another, untrusted authority.
    QString strangerCertFile() const { return m_dir.filePath(QStringLiteral("stranger.pem")); }
    QString strangerKeyFile() const { return m_dir.filePath(QStringLiteral("stranger.key")); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// A free TCP port on 127.0.0.1 (bound, then released).
int freeLoopbackPort();

// A helper program run by a test, stopped (and waited for) when the object goes.
class TestProcess
{
public:
    ~TestProcess();
    // Starts the program and waits until a line of its output contains readyText (or it ends).
    bool start(const QString &program, const QStringList &arguments, const QString &readyText = QString(),
               int waitMs = 15000);
    QString output() const { return m_output; }
    QProcess &process() { return m_process; }

    // Waits until something accepts connections on 127.0.0.1:port (or the program ends).
    bool waitForPort(int port, int waitMs = 15000);

private:
    QProcess m_process;
    QString m_output;
};

// tinyproxy (an HTTP proxy) on a free port of 127.0.0.1, with Basic authentication when a user is given.
class HttpProxyTestServer
{
public:
    explicit HttpProxyTestServer(const QString &user = QString(), const QString &password = QString());
    bool ok() const { return m_ok; }
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    TestProcess m_process;
    int m_port = 0;
    bool m_ok = false;
};

// microsocks (a SOCKS5 proxy) on a free port of 127.0.0.1, with a user and password when given.
class SocksProxyTestServer
{
public:
    explicit SocksProxyTestServer(const QString &user = QString(), const QString &password = QString());
    bool ok() const { return m_ok; }
    int port() const { return m_port; }

private:
    TestProcess m_process;
    int m_port = 0;
    bool m_ok = false;
};

// How the FTP test server misbehaves for the upload tests (see ftpserver.py).
struct FtpTestSwitches
{
    bool refusePassive = false; // PASV and EPSV answered 502
    bool refuseActive = false;  // PORT and EPRT answered 502
    qint64 dropUploadAfter = 0; // uploads to "dropstor..." names cut off after this many bytes
    QString commandLog{};       // logins, data-connection commands and uploads, one a line
    int idleTimeoutSeconds = 0; // control connections idle this long are closed by the server
};

// pyftpdlib serving root on 127.0.0.1 with one user; FTPS (explicit TLS, required) when a certificate is
// given.
class FtpTestServer
{
public:
    // With proxyHome the server also plays a SITE/OPEN FTP proxy whose user "proxy" (password "proxypass")
    // sees proxyHome.
    FtpTestServer(const QString &root, const QString &user, const QString &password,
                  const QString &certFile = QString(), const QString &keyFile = QString(),
                  const QString &proxyHome = QString(), const FtpTestSwitches &switches = {});
    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    QString output() const { return m_process.output(); }

private:
    TestProcess m_process;
    int m_port = 0;
};

// OpenSSH's sshd on a free port of 127.0.0.1 with a temporary host key and configuration. It admits the
// current user with a temporary key (no password logins); files live wherever the test puts them.
class SshTestServer
{
public:
    SshTestServer();
    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    QString userName() const;
    QString clientKeyFile() const { return m_dir.filePath(QStringLiteral("client")); }
    // The server's public host key as a known_hosts key field pair ("ecdsa-sha2-nistp256 AAAA...").
    QString hostKeyLine() const;
    // Another key of the same type, as a server would show after its key changed.
    QString otherHostKeyLine() const;
    QString output() const { return m_process.output(); }

private:
    QTemporaryDir m_dir;
    TestProcess m_process;
    int m_port = 0;
    bool m_ok = false;
};

// An SFTP server (paramiko, tests/support/sftpserver.py) on a free port of 127.0.0.1 that admits one user by
// password; root is what the client sees as "/". OpenSSH's server above takes keys only.
class PasswordSftpTestServer
{
public:
    PasswordSftpTestServer(const QString &root, const QString &user, const QString &password);
    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    // The server's public host key as a known_hosts key field pair.
    QString hostKeyLine() const;
    QString output() const { return m_process.output(); }

private:
    QTemporaryDir m_dir;
    TestProcess m_process;
    int m_port = 0;
};
