#include "support/netfixtures.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

namespace {

bool runOpenssl(const QString &dir, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

} // namespace

TestCertificates::TestCertificates()
{
    const QString dir = m_dir.path();
    QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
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
        m_process.waitForReadyRead(100);
        m_output += QString::fromLocal8Bit(m_process.readAll());
        if (m_output.contains(readyText))
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

FtpTestServer::FtpTestServer(const QString &root, const QString &user, const QString &password,
                             const QString &certFile, const QString &keyFile)
{
    QStringList arguments{QStringLiteral(OV_SOURCE_DIR "/tests/support/ftpserver.py"), root, user, password};
    if (!certFile.isEmpty())
        arguments << certFile << keyFile;
    if (!m_process.start(QStringLiteral("/usr/bin/python3"), arguments, QStringLiteral("READY ")))
        return;
    const QString out = m_process.output();
    m_port =
        out.mid(out.indexOf(QStringLiteral("READY ")) + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}
