/*
 * Carries out file and folder operations on a remote server, one blocking libcurl request at a
 * time on a single reused handle. An operation first checks m_connected, lets the subclass's
 * prepare() reset the handle, adds its own options and callbacks, and ends in run(), which
 * performs the request. A failure the subclass does not count as survivable closes the session,
 * and later operations then return false until it is opened again. The run state is shared with
 * the rest of the program: its stop flags end a transfer, and activity sets its idle seconds back
 * to zero.
 */
#include "engine/net/curlsession.h"
#include "engine/net/netglobals.h"
#include "engine/platform/netstatus.h"
#include "engine/platform/worklog.h"

#include <QFile>

CurlSession::CurlSession()
{
    m_transfer.shouldStop = [] { return runState().TimedOut || runState().StopRequested; };
    m_transfer.onActivity = [] { runState().IdleSeconds = 0; };
    m_transfer.onProgress = [this](qint64 downNow, qint64 downTotal, qint64 upNow, qint64 upTotal) {
        const qint64 done = downNow + upNow;
        // libcurl reports progress even when nothing has moved, so only a changed, non-zero sum of
        // both directions goes on to the display.
        if (done == m_lastProgress || done == 0)
            return;
        m_lastProgress = done;
        if (runState().TimedOut || runState().StopRequested) {
            // The abort takes effect at once: CurlTransfer's progress callback reads the aborted
            // flag right after this handler returns.
            m_transfer.abort();
            NetProgress(0);
            NetStatusText(QStringLiteral("停止传送数据"));
            return;
        }
        NetProgressAdvance(done, downTotal + upTotal);
        NetStatusText(QStringLiteral("正在传送数据"));
    };
}

CurlSession::~CurlSession()
{
    curl_slist_free_all(m_quote);
}

// With m_dir "/a", "b/" becomes "/a/b/" and then "/a/b"; an empty path gives "/a" itself. The root
// keeps its slash because the loop stops at one character.
QString CurlSession::absolute(const QString &path) const
{
    QString full = path.startsWith(QLatin1Char('/'))  ? path
                   : m_dir.endsWith(QLatin1Char('/')) ? QString(m_dir + path)
                                                      : QString(m_dir + QLatin1Char('/') + path);
    while (full.size() > 1 && full.endsWith(QLatin1Char('/')))
        full.chop(1);
    return full;
}

// The handle keeps its options between requests, so whatever an operation may set is put back
// here; otherwise an upload flag or a resume position would leak into the next request.
void CurlSession::prepareCommon(const QString &url)
{
    CURL *easy = m_transfer.easy();
    m_transfer.setUrl(url);
    curl_easy_setopt(easy, CURLOPT_USERNAME, UserName.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, Password.toUtf8().constData());
    AddLogSecret(Password);
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(easy, CURLOPT_APPEND, 0L);
    curl_easy_setopt(easy, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
    // libcurl keeps only the pointer to the list, so the option is cleared before the list is
    // freed.
    curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(m_quote);
    m_quote = nullptr;
    // The previous callbacks refer to a QFile that was local to GetFile or PutFile and is gone by
    // now.
    m_transfer.onData = nullptr;
    m_transfer.onRead = nullptr;
    // Rounds up to whole seconds, at least one: 1500 ms gives (1500 + 999) / 1000 = 2.
    const int seconds = qMax(1, (TimeoutMs + 999) / 1000);
    m_transfer.setTimeouts(seconds, seconds);
    m_lastProgress = -1;
}

bool CurlSession::openSession()
{
    prepare(urlFor(QStringLiteral("/"), true));
    curl_easy_setopt(m_transfer.easy(), CURLOPT_NOBODY, 1L);
    if (!run())
        return false;
    m_connected = true;
    m_dir = QStringLiteral("/");
    runState().IdleSeconds = 0;
    NetProgress(0);
    NetStatusText(QStringLiteral("FTP已连接"));
    return true;
}

// Call it once after prepare(), which has freed the earlier list and cleared NOBODY. With NOBODY
// set, the command runs without a transfer after it.
void CurlSession::setQuote(const QByteArray &command)
{
    m_quote = curl_slist_append(nullptr, command.constData());
    curl_easy_setopt(m_transfer.easy(), CURLOPT_QUOTE, m_quote);
    curl_easy_setopt(m_transfer.easy(), CURLOPT_NOBODY, 1L);
}

bool CurlSession::run()
{
    runState().IdleSeconds = 0;
    NetProgress(0);
    NetStatusText(commandStatus());
    const CURLcode code = m_transfer.perform();
    m_lastCode = code;
    if (code == CURLE_OK)
        return true;
    // While connecting, a text that is already set is kept. This has to come before
    // closeSession(), which clears m_connected.
    if (ErrorText.isEmpty() || m_connected)
        ErrorText = m_transfer.errorText();
    if (!sessionSurvives(code))
        closeSession();
    return false;
}

void CurlSession::closeSession()
{
    const bool was = m_connected;
    m_connected = false;
    m_transfer.abort();
    m_transfer.closeConnections();
    if (was) {
        runState().IdleSeconds = 0;
        NetProgress(0);
        NetStatusText(QStringLiteral("连接已关闭"));
    }
}

bool CurlSession::GetFile(const QString &name, const QString &localPath, qint64 restartAt)
{
    if (!m_connected)
        return false;
    QFile file(localPath);
    // The file is opened before the request, so a failed transfer leaves it empty or partly
    // written; with restartAt above 0 the new bytes go behind the existing ones.
    if (!file.open(restartAt > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        ErrorText = file.errorString();
        return false;
    }
    prepare(urlFor(absolute(name), false));
    curl_easy_setopt(m_transfer.easy(), CURLOPT_RESUME_FROM_LARGE, curl_off_t(restartAt));
    m_transfer.onData = [&file](const char *data, size_t size) {
        // A short write returns false, which ends the transfer with an error.
        return file.write(data, qint64(size)) == qint64(size);
    };
    return run();
}

bool CurlSession::PutFile(const QString &localPath, const QString &name, qint64 from)
{
    if (!m_connected)
        return false;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly) || (from > 0 && !file.seek(from))) {
        ErrorText = file.errorString();
        return false;
    }
    prepare(urlFor(absolute(name), false));
    curl_easy_setopt(m_transfer.easy(), CURLOPT_UPLOAD, 1L);
    // Resuming appends the rest of the file to the part the server holds.
    curl_easy_setopt(m_transfer.easy(), CURLOPT_APPEND, from > 0 ? 1L : 0L);
    // Only the rest is announced: 1000 bytes from position 400 make 600.
    curl_easy_setopt(m_transfer.easy(), CURLOPT_INFILESIZE_LARGE,
                     curl_off_t(file.size() - qMax<qint64>(0, from)));
    m_transfer.onRead = [&file](char *buffer, size_t size) { return file.read(buffer, qint64(size)); };
    return run();
}

bool CurlSession::ChangeDir(const QString &dir)
{
    if (!m_connected)
        return false;
    const QString target = absolute(dir);
    prepare(urlFor(target, true));
    prepareFolderCheck();
    if (!run())
        return false;
    // The folder changes only after the server has accepted it, so a failed change leaves relative
    // paths as they were.
    m_dir = target;
    return true;
}

bool CurlSession::MakeDir(const QString &dir)
{
    if (!m_connected)
        return false;
    // The request goes to the root because the new folder cannot be entered yet; the command
    // carries its absolute path.
    prepare(urlFor(QStringLiteral("/"), true));
    setQuote(makeDirCommand(absolute(dir)));
    return run();
}

// Tries the whole path first and walks down from the root only if that fails. "//a/b" is read as
// "/a/b"; an empty path stays empty and means the current folder.
bool CurlSession::DoOpenCreatDir(QString dir)
{
    if (!m_connected)
        return false;
    if (dir.startsWith(QStringLiteral("//")))
        dir.remove(0, 1);
    if (!dir.isEmpty() && !dir.startsWith(QLatin1Char('/')))
        dir.prepend(QLatin1Char('/'));
    if (ChangeDir(dir))
        return true;
    if (!ChangeDir(QStringLiteral("/")))
        return false;
    for (const QString &part : dir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (ChangeDir(part))
            continue;
        // The result is not checked, because the ChangeDir after it decides: a level that exists
        // by then is good enough.
        MakeDir(part);
        if (!ChangeDir(part))
            return false;
    }
    return true;
}

qint64 CurlSession::FileSize(const QString &name, bool *ok)
{
    if (ok)
        *ok = false;
    if (!m_connected)
        return -1;
    prepare(urlFor(absolute(name), false));
    if (!runSizeRequest()) {
        // A missing file is a definite answer, so ok is true with size -1; any other failure
        // leaves ok false.
        if (ok)
            *ok = m_lastCode == CURLE_REMOTE_FILE_NOT_FOUND;
        return -1;
    }
    // libcurl reports -1 for an unknown length, and ok is then false.
    curl_off_t size = -1;
    curl_easy_getinfo(m_transfer.easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (ok)
        *ok = size >= 0;
    return size;
}
