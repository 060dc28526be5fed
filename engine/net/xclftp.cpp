/*
 * Downloads files over FTP and FTPS through libcurl. FtpDownloadFile splits the address, opens a
 * TXclftp session, changes to the folder, asks for the size, settles the local name and has
 * receiveIntoPlace fetch the file under a temporary name and rename it. The TXclftp overrides
 * supply the addresses and libcurl options for that session. FtpPassiveMode outlives a download
 * and carries the result of a failed one over to the next, while CurrentFtpDownloadClient is set
 * only while a download runs.
 */
#include "engine/net/xclftp.h"
#include "engine/net/netglobals.h"
#include "engine/net/nethttp.h"
#include "engine/net/netseams.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/netstatus.h"
#include "engine/platform/worklog.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

bool FtpPassiveMode = true;
// Points at a local variable of FtpDownloadFile, so it must be null again before that function
// returns.
TXclftp *CurrentFtpDownloadClient = nullptr;

TXclftp::TXclftp()
{
    Port = 21;
    UserName = QStringLiteral("anonymous");
}

// Tells whether the control connection is still usable after a result. The listed codes mean that
// it never came up, broke or is out of step; other errors, such as a missing remote file, are
// answers on a working connection and keep the login.
bool TXclftp::sessionSurvives(CURLcode code) const
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_LOGIN_DENIED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return false;
    default:
        return true;
    }
}

QString TXclftp::urlFor(const QString &path, bool isDir) const
{
    // Types 1 to 3 connect to the proxy, so the address names the proxy and the real server
    // travels in the user name (type 1) or in Open's commands (2 and 3). Type 5 connects like type
    // 0.
    const bool viaProxy = ProxyType == 1 || ProxyType == 2 || ProxyType == 3;
    // "%2F" names the root folder, so the path is absolute whatever the login folder is.
    QString url =
        QStringLiteral("ftp://%1:%2").arg(viaProxy ? ProxyServer : Server).arg(viaProxy ? ProxyPort : Port) +
        QStringLiteral("/%2F");
    // Empty parts are dropped and the rest escaped one by one, so the slashes stay separators: the
    // folder "/pub//my docs" ends up as "/%2Fpub/my%20docs/". The closing slash is what makes
    // libcurl treat the path as a folder.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        url += QString::fromLatin1(QUrl::toPercentEncoding(parts[i]));
        if (i + 1 < parts.size() || isDir)
            url += QLatin1Char('/');
    }
    return url;
}

void TXclftp::prepare(const QString &url)
{
    // Runs first, so that the options set below win where both set the same one.
    prepareCommon(url);
    CURL *easy = m_transfer.easy();
    if (ProxyType == 1) { // the proxy logs in to the server named after the "@"
        const QString user =
            UserName + QLatin1Char('@') + Server + (Port == 21 ? QString() : QStringLiteral(":%1").arg(Port));
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.toUtf8().constData());
    } else if (ProxyType == 2 || ProxyType == 3) { // the login is the proxy's; Open names the server
        curl_easy_setopt(easy, CURLOPT_USERNAME, ProxyUser.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, ProxyPassword.toUtf8().constData());
        AddLogSecret(ProxyPassword);
    }
    // A null pointer selects passive mode and also undoes an earlier active setting on the same
    // handle; "-" selects active mode with the machine's default address.
    curl_easy_setopt(easy, CURLOPT_FTPPORT, PassiveMode ? nullptr : "-");
    // CURLUSESSL_ALL makes the transfer fail when the server refuses TLS, instead of going on
    // unencrypted.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(UseTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    m_transfer.requireVerifiedTls();
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    if (m_openCommands)
        curl_easy_setopt(easy, CURLOPT_QUOTE, m_openCommands);
}

bool TXclftp::Open()
{
    closeSession();
    ErrorText.clear();
    if (ProxyType != 2 && ProxyType != 3)
        return openSession();
    // SITE and OPEN proxies: after the login to the proxy, name the server and log in to it on the same
    // control connection; the later operations reuse that connection.
    const QString target = Server + (Port == 21 ? QString() : QStringLiteral(":%1").arg(Port));
    // The order matters: the server must be named before USER and PASS, or they would reach the
    // proxy. libcurl gives up at the first reply of 400 or above, so the 331 that follows USER
    // passes.
    const QByteArray open = (ProxyType == 2 ? "SITE " : "OPEN ") + target.toUtf8();
    m_openCommands = curl_slist_append(nullptr, open.constData());
    m_openCommands = curl_slist_append(m_openCommands, ("USER " + UserName).toUtf8().constData());
    m_openCommands = curl_slist_append(m_openCommands, ("PASS " + Password).toUtf8().constData());
    const bool ok = openSession();
    // libcurl keeps only a pointer to a quote list, so the list has to live until openSession has
    // returned.
    curl_slist_free_all(m_openCommands);
    m_openCommands = nullptr;
    return ok;
}

bool TXclftp::Noop()
{
    if (!m_connected)
        return false;
    prepare(urlFor(m_dir, true));
    setQuote("NOOP");
    return run();
}

void TXclftp::prepareFolderCheck()
{
    curl_easy_setopt(m_transfer.easy(), CURLOPT_NOBODY, 1L);
}

bool TXclftp::runSizeRequest()
{
    // Without a body libcurl asks for the file's size and opens no data connection.
    curl_easy_setopt(m_transfer.easy(), CURLOPT_NOBODY, 1L);
    return run();
}

// ---- the FTP download

namespace {

// Receives the remote file into the transfer file, resuming it when it holds a shorter part, and moves it
// into place when complete.
bool receiveIntoPlace(TXclftp &client, const QString &remoteFile, qint64 remoteSize, const QString &folder,
                      const QString &localName)
{
    const QString localPath = folder + localName;
    const QString transferPath = folder + TransferFileName(localName);
    const qint64 have = QFileInfo(transferPath).size();
    // With 300 of 1000 bytes present the transfer restarts at 300. An unknown size, or a transfer
    // file as long as the remote one or longer, starts again from 0.
    const qint64 restartAt =
        QFileInfo::exists(transferPath) && remoteSize > 0 && have < remoteSize ? have : 0;
    if (!client.GetFile(remoteFile, transferPath, restartAt))
        return false;
    // An unknown size is negative and skips this check. On a mismatch the transfer file stays
    // where it is.
    if (remoteSize >= 0 && QFileInfo(transferPath).size() != remoteSize)
        return false;
    // QFile::rename does not overwrite, so the old file has to go first, and it goes only once the
    // new one is complete.
    if (QFileInfo::exists(localPath) && !QFile::remove(localPath))
        return false;
    return QFile::rename(transferPath, localPath);
}

} // namespace

int FtpDownloadFile(const DownloadRequest &request, DownloadReply &reply)
{
    reply = DownloadReply{.name = request.name, .url = request.url};
    const int sameMode = request.sameMode;
    // From here to EndNetOp there is no early return: failures go into result, so that the closing
    // steps at the end run on every path.
    BeginNetOp();
    TXclftp client;
    CurrentFtpDownloadClient = &client;
    int result = FtpDownloadDone;
    bool reachedFolder = false;
    const FtpUrlParts parts = ParseFtpUrl(request.url);
    client.Server = parts.host;
    client.Port = parts.port.toInt() > 0 ? parts.port.toInt() : 21;
    client.UserName = parts.user;
    client.Password = parts.password;
    client.TimeoutMs = runState().ReadTimeoutSeconds * 1000;
    client.PassiveMode = FtpPassiveMode;
    if (parts.scheme.compare(QLatin1String("ftps"), Qt::CaseInsensitive) == 0) {
        client.UseTls = true;
        client.PassiveMode = true;
        FtpPassiveMode = true;
    }
    if (!client.Open() || !client.Connected()) {
        result = FtpDownloadFailed;
    } else if (!client.ChangeDir(parts.dir.startsWith(QLatin1Char('/')) ? parts.dir
                                                                        : QLatin1Char('/') + parts.dir)) {
        result = FtpDownloadFailed;
    } else {
        reachedFolder = true;
        const QString target = FolderWithSlash(request.folder);
        const QString remoteFile = parts.fileName;
        const QString proposed = SafeFileComponent(request.name, QStringLiteral("download"));
        QString localName =
            FinalFileName(SafeFileComponent(NameForMode(proposed, remoteFile, request.nameType), proposed));
        // A server that does not tell sizes still serves files; only the skip mode's comparison needs one.
        bool sizeOk = false;
        const qint64 remoteSize = client.FileSize(remoteFile, &sizeOk);
        // A negative size with sizeOk set means the file is missing; with sizeOk unset the size is
        // merely unknown, and the download may go on.
        const bool missing = sizeOk && remoteSize < 0;
        const bool mustCompare = sameMode == 1 && QFileInfo::exists(target + localName);
        if (missing || (mustCompare && remoteSize < 0)) {
            result = FtpDownloadFailed;
        } else {
            if (QFileInfo::exists(target + localName) && sameMode != 2) {
                // Partial downloads live in our own transfer file, so a file of that name is someone's
                // file: skip mode keeps it when it matches, rename mode never overwrites it.
                if (sameMode == 1 && QFileInfo(target + localName).size() == remoteSize)
                    result = FtpDownloadSameFilePresent;
                else if (sameMode == 0)
                    localName = FinalFileName(FreeFileName(target, proposed, PathFileExt(remoteFile)));
            }
            if (result == FtpDownloadDone &&
                !receiveIntoPlace(client, remoteFile, remoteSize, target, localName))
                result = FtpDownloadFailed;
        }
        if (result != FtpDownloadFailed)
            reply.name = localName;
        else if (QFileInfo::exists(target + TransferFileName(localName)))
            reply.transferLeft = target + TransferFileName(localName);
    }
    // A failure before the folder was reached involves no data connection, so it says nothing
    // about the mode.
    if (reachedFolder && result == FtpDownloadFailed)
        FtpPassiveMode = !FtpPassiveMode; // the next attempt tries the other mode
    client.Close();
    CurrentFtpDownloadClient = nullptr;
    EndNetOp();
    if (result == FtpDownloadFailed && !client.ErrorText.isEmpty())
        qInfo("FTP download of %s failed: %s", qPrintable(MaskUrlPassword(request.url)),
              qPrintable(client.ErrorText));
    return result;
}
