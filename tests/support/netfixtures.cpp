/*
 * Makes throwaway certificates and runs local FTP, SSH, SFTP and proxy servers as child processes
 * for network tests. A server constructor prepares its keys, configuration or arguments, then has
 * TestProcess start the program, wait for it and end it on destruction. Readiness is a text in the
 * output or a port that accepts connections. Failures are not thrown: a constructor returns early
 * or stores a false result, so tests must look at the fixture's state first.
 */
#include "support/netfixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <pwd.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Relative names such as ca.key land in dir, the working directory. A failed start, more than 30
// seconds or a non-zero exit code gives false.
bool runOpenssl(const QString &dir, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

} // namespace

// The steps build on each other and stop at the first failure: a self-signed CA, a request for the
// server key, the server certificate signed by that CA. The stranger pair is self-signed for the
// same address, so it matches the host but does not chain to ca.pem.
TestCertificates::TestCertificates()
{
    const QString dir = m_dir.path();
    QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
    ext.open(QIODevice::WriteOnly);
    // Clients compare the address with the subjectAltName, so the server certificate needs this
    // entry. Closing the file writes it out before openssl reads it.
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ext.close();
    const QString days = QStringLiteral("2");
    m_ok =
        runOpenssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                         "-keyout", "ca.key", "-out", "ca.pem", "-days", days, "-subj", "/CN=Test CA"}) &&
        runOpenssl(dir, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                         "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) &&
        runOpenssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", "server.pem", "-days", days, "-extfile", "server.ext"}) &&
        runOpenssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                         "-keyout", "stranger.key", "-out", "stranger.pem", "-days", days, "-subj",
                         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
}

QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// windowBits also picks the wrapper, by zlib's convention: 15 gives a zlib stream, 31 (15 + 16)
// gzip, and -15 raw deflate.
QByteArray compressForTest(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate() call with Z_FINISH end the stream; the array
    // is then cut to the bytes written.
    QByteArray out(int(deflateBound(&stream, uLong(data.size())) + 32), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Port 0 lets the system choose. The listener closes on return so that another program can bind
// the number; nothing reserves it in between.
int freeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

TestProcess::~TestProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

// Without a ready text, a started process counts as ready. Otherwise waitMs applies to the start
// and then anew to the text, so a call can last about twice as long.
bool TestProcess::start(const QString &program, const QStringList &arguments, const QString &readyText,
                        int waitMs)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(waitMs))
        return false;
    if (readyText.isEmpty())
        return true;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs) {
        // Short waits let the loop notice an early exit. Output is collected before the search, so
        // a text split over two reads is still found.
        m_process.waitForReadyRead(100);
        m_output += QString::fromLocal8Bit(m_process.readAll());
        if (m_output.contains(readyText))
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

// The script gets its switches as environment variables, set before the start because a process
// receives its environment then. A switch that is off, or a count of 0 or less, adds no variable.
FtpTestServer::FtpTestServer(const QString &root, const QString &user, const QString &password,
                             const QString &certFile, const QString &keyFile, const QString &proxyHome,
                             const FtpTestSwitches &switches)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!proxyHome.isEmpty())
        environment.insert(QStringLiteral("OV_FTP_PROXY_HOME"), proxyHome);
    if (switches.refusePassive)
        environment.insert(QStringLiteral("OV_FTP_REFUSE_PASSIVE"), QStringLiteral("1"));
    if (switches.refuseActive)
        environment.insert(QStringLiteral("OV_FTP_REFUSE_ACTIVE"), QStringLiteral("1"));
    if (switches.dropUploadAfter > 0)
        environment.insert(QStringLiteral("OV_FTP_DROP_BYTES"), QString::number(switches.dropUploadAfter));
    if (switches.idleTimeoutSeconds > 0)
        environment.insert(QStringLiteral("OV_FTP_IDLE_TIMEOUT"),
                           QString::number(switches.idleTimeoutSeconds));
    if (!switches.commandLog.isEmpty())
        environment.insert(QStringLiteral("OV_FTP_LOG"), switches.commandLog);
    m_process.process().setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral(OV_SOURCE_DIR "/tests/support/ftpserver.py"), root, user, password};
    if (!certFile.isEmpty())
        arguments << certFile << keyFile;
    if (!m_process.start(QStringLiteral("/usr/bin/python3"), arguments, QStringLiteral("READY ")))
        return;
    // From "READY 2121" and a line break, the 6 characters of the marker are skipped and the rest
    // of that line gives port 2121.
    const QString out = m_process.output();
    m_port =
        out.mid(out.indexOf(QStringLiteral("READY ")) + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

namespace {

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

// The three key pairs play different parts: sshd presents hostkey, client is the one allowed to
// log in, and otherkey is never given to the server, so its line does not match the host.
SshTestServer::SshTestServer()
{
    const QString dir = m_dir.path();
    auto keygen = [&](const QString &name, const QStringList &type) {
        return runTool(QStringLiteral("ssh-keygen"),
                       type + QStringList{"-q", "-N", "", "-C", "test", "-f", m_dir.filePath(name)});
    };
    if (!keygen("hostkey", {"-t", "ecdsa", "-b", "256"}) ||
        !keygen("otherkey", {"-t", "ecdsa", "-b", "256"}) ||
        !keygen("client", {"-t", "ecdsa", "-b", "256", "-m", "PEM"}))
        return;
    QFile::copy(m_dir.filePath("client.pub"), m_dir.filePath("authorized_keys"));
    // sshd running as root wants its privilege-separation folder; it is a runtime folder, not configuration.
    if (geteuid() == 0)
        QDir().mkpath(QStringLiteral("/run/sshd"));
    m_port = freeLoopbackPort();
    QFile config(m_dir.filePath("sshd_config"));
    config.open(QIODevice::WriteOnly);
    // StrictModes no keeps sshd from checking owners and modes around the key file. LogLevel INFO
    // lets through the listening message that the start below waits for.
    config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/hostkey\nPidFile %2/sshd.pid\n"
                                "AuthorizedKeysFile %2/authorized_keys\nPasswordAuthentication no\n"
                                "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                "PermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
                                "Subsystem sftp internal-sftp\nLogLevel INFO\n")
                     .arg(m_port)
                     .arg(dir)
                     .toUtf8());
    config.close();
    // -D keeps sshd in the foreground as the process TestProcess holds, and -e logs to standard
    // error, which is merged into the searched output. sshd requires an absolute program path.
    m_ok = m_process.start(QStringLiteral("/usr/sbin/sshd"), {"-D", "-e", "-f", config.fileName()},
                           QStringLiteral("Server listening"));
}

QString SshTestServer::userName() const
{
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Keeps the first two fields, key type and key, and drops the comment: "type key test" becomes
// "type key".
QString SshTestServer::hostKeyLine() const
{
    return readText(m_dir.filePath("hostkey.pub")).section(QLatin1Char(' '), 0, 1);
}

QString SshTestServer::otherHostKeyLine() const
{
    return readText(m_dir.filePath("otherkey.pub")).section(QLatin1Char(' '), 0, 1);
}

// Each attempt uses a new socket, and a process that has ended stops the wait before waitMs is
// used up.
bool TestProcess::waitForPort(int port, int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(20);
    }
    return false;
}

HttpProxyTestServer::HttpProxyTestServer(const QString &user, const QString &password)
{
    m_port = freeLoopbackPort();
    QFile config(m_dir.filePath("tinyproxy.conf"));
    config.open(QIODevice::WriteOnly);
    QString text = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 20\n"
                                  "LogLevel Error\nPidFile \"%2/tinyproxy.pid\"\nDisableViaHeader No\n")
                       .arg(m_port)
                       .arg(m_dir.path());
    if (!user.isEmpty())
        text += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
    config.write(text.toUtf8());
    config.close();
    // -d keeps the proxy in the foreground as this object's child. Being started is not enough: it
    // must also accept a connection on the chosen port.
    m_ok = m_process.start(QStringLiteral("tinyproxy"), {"-d", "-c", config.fileName()}) &&
           m_process.waitForPort(m_port);
}

// Without a user name the proxy asks for no login, and a password given alone is ignored.
SocksProxyTestServer::SocksProxyTestServer(const QString &user, const QString &password)
{
    m_port = freeLoopbackPort();
    QStringList arguments{"-i", "127.0.0.1", "-p", QString::number(m_port)};
    if (!user.isEmpty())
        arguments << "-u" << user << "-P" << password;
    m_ok = m_process.start(QStringLiteral("microsocks"), arguments) && m_process.waitForPort(m_port);
}

// The host key must exist before the script starts, since its path is an argument. The script
// reports its own port in the READY line, so none is picked here.
PasswordSftpTestServer::PasswordSftpTestServer(const QString &root, const QString &user,
                                               const QString &password)
{
    if (!runTool(QStringLiteral("ssh-keygen"), {"-q", "-t", "ecdsa", "-b", "256", "-m", "PEM", "-N", "", "-C",
                                                "test", "-f", m_dir.filePath("hostkey")}))
        return;
    const QStringList arguments{QStringLiteral(OV_SOURCE_DIR "/tests/support/sftpserver.py"), root, user,
                                password, m_dir.filePath("hostkey")};
    if (!m_process.start(QStringLiteral("/usr/bin/python3"), arguments, QStringLiteral("READY ")))
        return;
    const QString out = m_process.output();
    m_port =
        out.mid(out.indexOf(QStringLiteral("READY ")) + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

QString PasswordSftpTestServer::hostKeyLine() const
{
    return readText(m_dir.filePath("hostkey.pub")).section(QLatin1Char(' '), 0, 1);
}
