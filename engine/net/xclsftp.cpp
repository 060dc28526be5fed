/*
 * Adapts the shared curl session to SFTP by supplying URLs, SSH options and the probes that differ
 * for this protocol. Open clears the previous outcome and starts the session; prepare sets the
 * login method and registers checkHostKey, which libcurl calls back while connecting. That
 * callback decides whether the connection goes on and leaves its verdict in HostKeyRefused,
 * ErrorText and the global record of the last refused key.
 */
#include "engine/net/xclsftp.h"
#include "engine/net/netglobals.h"
#include "engine/platform/netstatus.h"
#include "engine/platform/worklog.h"

#include <QUrl>

TXclsftp::TXclsftp()
{
    Port = 22;
}

void TXclsftp::prepare(const QString &url)
{
    prepareCommon(url);
    CURL *easy = m_transfer.easy();
    // The callback is static, so the object travels as the callback data and is cast back there;
    // it must outlive the transfer handle's use of it.
    curl_easy_setopt(easy, CURLOPT_SSH_HOSTKEYFUNCTION, &TXclsftp::checkHostKey);
    curl_easy_setopt(easy, CURLOPT_SSH_HOSTKEYDATA, this);
    if (PrivateKeyFile.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    } else {
        curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
        // libcurl copies string options, so these temporary UTF-8 buffers may end with each
        // statement.
        curl_easy_setopt(easy, CURLOPT_SSH_PRIVATE_KEYFILE, PrivateKeyFile.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_SSH_PUBLIC_KEYFILE, (PrivateKeyFile + ".pub").toUtf8().constData());
    }
}

bool TXclsftp::sessionSurvives(CURLcode code) const
{
    // These errors concern one file or command, not the connection. CURLE_WRITE_ERROR must stay
    // listed because runSizeRequest provokes it on purpose.
    switch (code) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        return true;
    default:
        return false;
    }
}

bool TXclsftp::Open()
{
    closeSession();
    // Cleared before connecting, since checkHostKey may set both during openSession.
    ErrorText.clear();
    HostKeyRefused = false;
    return openSession();
}

int TXclsftp::checkHostKey(void *self, int, const char *key, size_t length)
{
    auto *client = static_cast<TXclsftp *>(self);
    // The key bytes are copied with their explicit length, so the record stays valid after the
    // callback returns.
    SshHostKey hostKey{client->Server, client->Port, QByteArray(key, qsizetype(length))};
    const HostKeyStatus status = CheckHostKey(hostKey);
    if (status == HostKeyStatus::Known)
        return CURLKHMATCH_OK;
    // Every status other than Known ends the connection; the details are stored first so the
    // caller can tell this from an ordinary network failure.
    client->HostKeyRefused = true;
    LastRefusedHostKey = hostKey;
    LastRefusedHostKeyStatus = status;
    client->ErrorText = HostKeyRefusedMessage(hostKey, status);
    AddWorkLog(WorkView::Info, client->ErrorText, LogColour::Red);
    return CURLKHMATCH_MISMATCH;
}

QString TXclsftp::urlFor(const QString &path, bool isDir) const
{
    // Each part is encoded separately so the slashes between them survive: "/a b/c" as a folder on
    // port 22 ends in ":22/a%20b/c/". The trailing slash makes libcurl list a folder instead of
    // fetching a file.
    QString url = QStringLiteral("sftp://%1:%2").arg(Server).arg(Port);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        url += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(part));
    if (isDir || parts.isEmpty())
        url += QLatin1Char('/');
    return url;
}

void TXclsftp::prepareFolderCheck()
{
    // Listing the folder (names only) shows that it exists and may be entered.
    curl_easy_setopt(m_transfer.easy(), CURLOPT_DIRLISTONLY, 1L);
    m_transfer.onData = [](const char *, size_t) { return true; };
}

QByteArray TXclsftp::makeDirCommand(const QString &path) const
{
    // libcurl's SFTP quote syntax takes a quoted path, so blanks stay part of the name.
    QString quoted = path;
    // Backslashes are doubled first; the other order would double those added before quotes.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return ("mkdir \"" + quoted + "\"").toUtf8();
}

bool TXclsftp::runSizeRequest()
{
    // The download start states the size; the first body bytes end the request.
    m_transfer.onData = [](const char *, size_t) { return false; };
    // An aborted body therefore counts as success, as does a transfer that completes by itself.
    return run() || m_lastCode == CURLE_WRITE_ERROR;
}
