/*
 * Runs FTP operations over one reused libcurl handle and builds a resumable file download on them.
 * An operation calls prepare() to reset the handle, adds its own options or a quoted command, then
 * calls run(), which reports progress and decides whether the session survived. The server's
 * folder is not relied on: m_dir holds it here, and file and folder URLs carry absolute paths.
 * Open() must succeed before the other operations, which otherwise return failure at once.
 * FtpDownloadFile drives a client from login to the finished local file and publishes it through
 * CurrentFtpDownloadClient while it works.
 */
#include "engine/xclftp.h"
#include "engine/netglobals.h"
#include "engine/nethttp.h"
#include "engine/netseams.h"
#include "engine/netstatus.h"
#include "engine/xclhttp.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

bool FtpPassiveMode = true;
TXclftp *CurrentFtpDownloadClient = nullptr;

namespace {

QString joinPath(const QString &dir, const QString &name)
{
    return dir.endsWith(QLatin1Char('/')) ? QString(dir + name) : QString(dir + QLatin1Char('/') + name);
}

// Errors after which run() drops the connection. Others, such as a missing file or a refused
// command, leave the session usable, which FileSize and OpenCreateDirIn depend on.
bool connectionLost(CURLcode code)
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
        return true;
    default:
        return false;
    }
}

} // namespace

TXclftp::TXclftp()
{
    m_transfer.onProgress = [this](qint64 downNow, qint64 downTotal, qint64 upNow, qint64 upTotal) {
        const qint64 done = downNow + upNow;
        // Returning here leaves IdleSeconds alone: only a changed byte count resets it, so a
        // stalled transfer does not look active.
        if (done == m_lastProgress || done == 0)
            return;
        m_lastProgress = done;
        if (TimedOut || StopRequested) {
            m_transfer.abort();
            NetProgress(0);
            NetStatusText(QStringLiteral("停止传送数据"));
            return;
        }
        IdleSeconds = 0;
        NetProgressAdvance(done, downTotal + upTotal);
        NetStatusText(QStringLiteral("正在传送数据"));
    };
    // Looks at the flags without regard to the byte count, since onProgress returns early while
    // nothing moves.
    m_transfer.shouldStop = [] { return TimedOut || StopRequested; };
}

TXclftp::~TXclftp()
{
    // libcurl keeps only the pointer to a quote list, so the client owns the list and frees it.
    curl_slist_free_all(m_quote);
}

QString TXclftp::urlFor(const QString &path) const
{
    const bool viaProxy = ProxyType == 1;
    QString url =
        QStringLiteral("ftp://%1:%2").arg(viaProxy ? ProxyServer : Server).arg(viaProxy ? ProxyPort : Port) +
        QStringLiteral("/%2F"); // an absolute path: "%2F" is the root folder
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        url += QString::fromLatin1(QUrl::toPercentEncoding(parts[i]));
        if (i + 1 < parts.size())
            url += QLatin1Char('/');
    }
    // The final slash makes libcurl take the last level as a folder; without it that level is a
    // file to fetch.
    if (path.endsWith(QLatin1Char('/')) && !parts.isEmpty())
        url += QLatin1Char('/');
    return url;
}

// Must come first in every operation: the handle keeps its options between transfers, so whatever
// an earlier upload, resume or quoted command set is put back here. Options set before this call
// would be lost.
void TXclftp::prepare(const QString &url)
{
    CURL *easy = m_transfer.easy();
    m_transfer.setUrl(url);
    QString user = UserName;
    // Server "host" with port 2121 gives "joe@host:2121"; port 21 is left out.
    if (ProxyType == 1) // the proxy logs in to the server named after the "@"
        user += QLatin1Char('@') + Server + (Port == 21 ? QString() : QStringLiteral(":%1").arg(Port));
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, Password.toUtf8().constData());
    // "-" asks for active mode with libcurl's default local address; null returns to passive mode.
    curl_easy_setopt(easy, CURLOPT_FTPPORT, PassiveMode ? nullptr : "-");
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(UseTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    m_transfer.requireVerifiedTls();
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // One CWD with the full path instead of one for each level.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(easy, CURLOPT_APPEND, 0L);
    curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
    curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
    // Freed only after the handle has let go of it in the line above.
    curl_slist_free_all(m_quote);
    m_quote = nullptr;
    m_transfer.onData = nullptr;
    m_transfer.onRead = nullptr;
    // Rounds up to whole seconds and never below 1: 1500 ms gives 2, and 0 gives 1.
    const int seconds = qMax(1, (TimeoutMs + 999) / 1000);
    m_transfer.setTimeouts(seconds, seconds);
    m_lastProgress = -1;
}

// Call after prepare(), which frees the previous list; this one overwrites m_quote. NOBODY keeps
// libcurl from listing the URL's folder after the command.
void TXclftp::setQuote(const QByteArray &command)
{
    m_quote = curl_slist_append(nullptr, command.constData());
    curl_easy_setopt(m_transfer.easy(), CURLOPT_QUOTE, m_quote);
    curl_easy_setopt(m_transfer.easy(), CURLOPT_NOBODY, 1L);
}

// Performs what prepare() and the caller set up. m_lastCode keeps the exact result for FileSize.
// After a connectionLost() error the client counts as closed, and later operations fail until
// Open() is called again; after other errors it stays connected.
bool TXclftp::run()
{
    IdleSeconds = 0;
    NetProgress(0);
    NetStatusText(QStringLiteral("正在执行指令"));
    const CURLcode code = m_transfer.perform();
    m_lastCode = code;
    if (code == CURLE_OK)
        return true;
    ErrorText = m_transfer.errorText();
    if (connectionLost(code)) {
        m_transfer.closeConnections();
        if (m_connected)
            NetStatusText(QStringLiteral("连接已关闭"));
        m_connected = false;
    }
    return false;
}

bool TXclftp::Open()
{
    ErrorText.clear();
    // Refused before any traffic. Type 5 goes on like 0, because only type 1 changes the URL and
    // the login.
    if (ProxyType == 2 || ProxyType == 3) {
        ErrorText =
            QStringLiteral("FTP proxies of the SITE and OPEN kinds are not supported; use USER@HOST or none");
        return false;
    }
    // Drops a session left from before, so that the login uses the present Server, UserName and
    // Password.
    Close();
    prepare(urlFor(QStringLiteral("/")));
    curl_easy_setopt(m_transfer.easy(), CURLOPT_NOBODY, 1L);
    if (!run())
        return false;
    m_connected = true;
    m_dir = QStringLiteral("/");
    IdleSeconds = 0;
    NetProgress(0);
    NetStatusText(QStringLiteral("FTP已连接"));
    return true;
}

void TXclftp::Close()
{
    // Remembered so that closing a client that was not connected shows no status.
    const bool was = m_connected;
    m_connected = false;
    m_transfer.abort();
    m_transfer.closeConnections();
    if (was) {
        IdleSeconds = 0;
        NetProgress(0);
        NetStatusText(QStringLiteral("连接已关闭"));
    }
}

void TXclftp::Abort()
{
    m_transfer.abort();
}

bool TXclftp::Noop()
{
    if (!m_connected)
        return false;
    prepare(urlFor(m_dir.endsWith(QLatin1Char('/')) ? m_dir : m_dir + QLatin1Char('/')));
    setQuote("NOOP");
    return run();
}

// In folder "/a", "b/" becomes "/a/b" and "/c" stays "/c". The root keeps its only slash; ".." is
// not resolved.
QString TXclftp::absolute(const QString &path) const
{
    QString full = path.startsWith(QLatin1Char('/')) ? path : joinPath(m_dir, path);
    while (full.size() > 1 && full.endsWith(QLatin1Char('/')))
        full.chop(1);
    return full;
}

bool TXclftp::ChangeDir(const QString &dir)
{
    if (!m_connected)
        return false;
    const QString target = absolute(dir);
    prepare(urlFor(target == QLatin1String("/") ? target : target + QLatin1Char('/')));
    curl_easy_setopt(m_transfer.easy(), CURLOPT_NOBODY, 1L);
    if (!run())
        return false;
    // Only after the server accepted the folder, so a failed change leaves later relative names
    // pointing where they did.
    m_dir = target;
    return true;
}

bool TXclftp::MakeDir(const QString &dir)
{
    if (!m_connected)
        return false;
    // Uses the root as the URL, since the new folder does not exist yet; MKD therefore gets the
    // absolute path.
    prepare(urlFor(QStringLiteral("/")));
    setQuote("MKD " + absolute(dir).toUtf8());
    return run();
}

qint64 TXclftp::FileSize(const QString &name, bool *ok)
{
    if (ok)
        *ok = false;
    if (!m_connected)
        return -1;
    prepare(urlFor(absolute(name)));
    curl_easy_setopt(m_transfer.easy(), CURLOPT_NOBODY, 1L);
    if (!run()) {
        // A missing file is an answer, not an error: -1 with ok true. Callers must look at both
        // values.
        if (ok)
            *ok = m_lastCode == CURLE_REMOTE_FILE_NOT_FOUND;
        return -1;
    }
    // libcurl also reports -1 when it does not know the length; ok then stays false.
    curl_off_t size = -1;
    curl_easy_getinfo(m_transfer.easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (ok)
        *ok = size >= 0;
    return size;
}

bool TXclftp::FileExists(const QString &name)
{
    // False as well when the size could not be learned, not only when the file is missing.
    return FileSize(name) >= 0;
}

bool TXclftp::GetFile(const QString &name, const QString &localPath, qint64 restartAt)
{
    if (!m_connected)
        return false;
    QFile file(localPath);
    // Appending continues a partial file, which must hold exactly restartAt bytes, as the server
    // sends from that offset on.
    if (!file.open(restartAt > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        ErrorText = file.errorString();
        return false;
    }
    prepare(urlFor(absolute(name)));
    curl_easy_setopt(m_transfer.easy(), CURLOPT_RESUME_FROM_LARGE, curl_off_t(restartAt));
    // Refers to the local QFile, so it is valid only during this run(); the next prepare() removes
    // it.
    m_transfer.onData = [&file](const char *data, size_t size) {
        return file.write(data, qint64(size)) == qint64(size);
    };
    const bool ok = run();
    file.close();
    return ok;
}

bool TXclftp::PutFile(const QString &localPath, const QString &name, qint64 from)
{
    if (!m_connected)
        return false;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly) || (from > 0 && !file.seek(from))) {
        ErrorText = file.errorString();
        return false;
    }
    prepare(urlFor(absolute(name)));
    curl_easy_setopt(m_transfer.easy(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_transfer.easy(), CURLOPT_APPEND, from > 0 ? 1L : 0L);
    // Only what is still to be sent: a file of 1000 bytes from position 400 announces 600.
    curl_easy_setopt(m_transfer.easy(), CURLOPT_INFILESIZE_LARGE,
                     curl_off_t(file.size() - qMax<qint64>(0, from)));
    m_transfer.onRead = [&file](char *buffer, size_t size) { return file.read(buffer, qint64(size)); };
    return run();
}

bool TXclftp::DoOpenCreatDir(const QString &dir)
{
    return OpenCreateDirIn(*this, dir);
}

// ---- the FTP download

namespace {

QString ensureSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))
               ? folder
               : folder + QLatin1Char('/');
}

// Type 1 adds the remote extension to the whole proposed name, type 2 takes the remote name, type
// 3 joins the remote stem to the proposed extension; other values keep the proposed name.
QString localNameFor(const QString &name, const QString &remoteFile, int nameType)
{
    switch (nameType) {
    case 1:
        return name + PathFileExt(remoteFile);
    case 2:
        return remoteFile;
    case 3:
        return StripFileExt(remoteFile) + PathFileExt(name);
    default:
        return name;
    }
}

// For "a" and ".zip" tries "a.zip", "a(1).zip", "a(2).zip" and takes the first free one. The
// folder must already end in a slash.
QString freeLocalName(const QString &folder, const QString &base, const QString &ext)
{
    QString name = base + ext;
    for (int n = 1; QFileInfo::exists(folder + name); ++n)
        name = QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(ext);
    return name;
}

// Receives the remote file into the transfer file, resuming it when it holds a shorter part, and moves it
// into place when complete.
bool receiveIntoPlace(TXclftp &client, const QString &remoteFile, qint64 remoteSize, const QString &localPath)
{
    const QString transferPath = localPath + QStringLiteral("._tmp");
    // With 1000 remote bytes, a transfer file of 400 resumes at 400; one of 1000 or more is
    // received again from the start.
    const qint64 have = QFileInfo(transferPath).size();
    const qint64 restartAt =
        QFileInfo::exists(transferPath) && remoteSize > 0 && have < remoteSize ? have : 0;
    if (!client.GetFile(remoteFile, transferPath, restartAt))
        return false;
    // Checked before the old file is touched. The transfer file stays, so a shorter one can be
    // resumed later.
    if (remoteSize >= 0 && QFileInfo(transferPath).size() != remoteSize)
        return false;
    // QFile::rename does not replace an existing file, so the old one has to go first.
    if (QFileInfo::exists(localPath) && !QFile::remove(localPath))
        return false;
    return QFile::rename(transferPath, localPath);
}

} // namespace

// Logs in, enters the folder, asks for the size, settles the local name and receives the file.
// Failures set result instead of returning, because the single way out must clear
// CurrentFtpDownloadClient, which points at a local object, and pair BeginNetOp with EndNetOp.
int FtpDownloadFile(QString &name, const QString &url, const QString &folder, int sameMode, int nameType)
{
    BeginNetOp();
    TXclftp client;
    CurrentFtpDownloadClient = &client;
    int result = FtpDownloadDone;
    bool reachedFolder = false;
    const FtpUrlParts parts = ParseFtpUrl(url);
    client.Server = parts.host;
    // A missing or non-numeric port converts to 0 and becomes 21.
    client.Port = parts.port.toInt() > 0 ? parts.port.toInt() : 21;
    client.UserName = parts.user;
    client.Password = parts.password;
    client.TimeoutMs = ReadTimeoutSeconds * 1000;
    client.PassiveMode = FtpPassiveMode;
    if (parts.scheme.compare(QLatin1String("ftps"), Qt::CaseInsensitive) == 0) {
        client.UseTls = true;
        client.PassiveMode = true;
        FtpPassiveMode = true;
    }
    QString localName = name;
    if (!client.Open() || !client.Connected()) {
        result = FtpDownloadFailed;
    } else if (!client.ChangeDir(parts.dir.startsWith(QLatin1Char('/')) ? parts.dir
                                                                        : QLatin1Char('/') + parts.dir)) {
        result = FtpDownloadFailed;
    } else {
        reachedFolder = true;
        const QString target = ensureSlash(folder);
        const QString remoteFile = parts.fileName;
        localName = SafeFileComponent(localNameFor(name, remoteFile, nameType),
                                      SafeFileComponent(name, QStringLiteral("download")));
        bool sizeOk = false;
        const qint64 remoteSize = client.FileSize(remoteFile, &sizeOk);
        // A missing file and an unknown size both end here, so receiveIntoPlace can always compare
        // sizes.
        if (!sizeOk || remoteSize < 0) {
            result = FtpDownloadFailed;
        } else {
            // The same file means the same name and size. With 500 bytes here and 800 on the
            // server, the block is skipped and the local file is replaced.
            if (QFileInfo::exists(target + localName) && sameMode != 2 &&
                QFileInfo(target + localName).size() == remoteSize) {
                if (sameMode == 1)
                    result = FtpDownloadSameFilePresent;
                else // never overwrite in rename mode: take a free name
                    localName = freeLocalName(
                        target, StripFileExt(SafeFileComponent(name, QStringLiteral("download"))),
                        PathFileExt(remoteFile));
            }
            if (result == FtpDownloadDone &&
                !receiveIntoPlace(client, remoteFile, remoteSize, target + localName))
                result = FtpDownloadFailed;
        }
    }
    // A failed login or folder change says nothing about data connections, so the mode is kept
    // then.
    if (reachedFolder && result == FtpDownloadFailed)
        FtpPassiveMode = !FtpPassiveMode; // the next attempt tries the other mode
    // On failure the caller's proposed name stays unchanged for another attempt.
    if (result != FtpDownloadFailed)
        name = localName;
    client.Close();
    CurrentFtpDownloadClient = nullptr;
    EndNetOp();
    if (result == FtpDownloadFailed && !client.ErrorText.isEmpty())
        qInfo("FTP download of %s failed: %s", qPrintable(MaskUrlPassword(url)),
              qPrintable(client.ErrorText));
    return result;
}
