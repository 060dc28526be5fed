#pragma once

#include "engine/curltransfer.h"

#include <QString>

// An FTP or FTPS session over libcurl: the control connection stays open between operations (it lives in
// the client's own connection cache), so the upload can keep one client between articles. Paths are
// absolute from the server's root; the client remembers the folder it is in.
class TXclftp
{
public:
    TXclftp();
    ~TXclftp();

    QString Server;
    int Port = 21;
    QString UserName = QStringLiteral("anonymous");
    QString Password;
    int TimeoutMs = 60000;
    bool PassiveMode = true;
    // Explicit TLS (AUTH TLS) on the control and data connections, TLS 1.2 or later, certificate checked.
    bool UseTls = false;
    // FTP proxy: 0 none, 1 USER@HOST, 2 SITE, 3 OPEN, 5 transparent.
    int ProxyType = 0;
    QString ProxyServer;
    int ProxyPort = 80;
    QString ProxyUser;
    QString ProxyPassword;

    bool Open();
    void Close();
    bool Connected() const { return m_connected; }
    bool Noop();
    void Abort();

    QString CurrentDir() const { return m_dir; }
    bool ChangeDir(const QString &dir);
    bool MakeDir(const QString &dir);
    // The size of a file in the current folder: -1 when it does not exist; ok false on other errors.
    qint64 FileSize(const QString &name, bool *ok = nullptr);
    bool FileExists(const QString &name);
    // Receives a file of the current folder into localPath, continuing at restartAt (0: from the start).
    bool GetFile(const QString &name, const QString &localPath, qint64 restartAt = 0);
    // Sends localPath from position from (0: the whole file, replacing; above 0: appended to the remote
    // file, which holds that many bytes already).
    bool PutFile(const QString &localPath, const QString &name, qint64 from = 0);

    // Changes into dir, creating missing levels ("a b/c" is the level "a b", then "c").
    bool DoOpenCreatDir(const QString &dir);

    QString ErrorText;

private:
    QString urlFor(const QString &path) const;
    QString absolute(const QString &path) const;
    void prepare(const QString &url);
    void setQuote(const QByteArray &command);
    bool run();

    curl_slist *m_quote = nullptr;
    CURLcode m_lastCode = CURLE_OK;

    CurlTransfer m_transfer{true};
    bool m_connected = false;
    QString m_dir = QStringLiteral("/");
    qint64 m_lastProgress = -1;
};

// Changes a connected client into dir, creating missing levels; shared by the FTP and SFTP clients.
template <typename Client> bool OpenCreateDirIn(Client &client, QString dir)
{
    if (!client.Connected())
        return false;
    if (dir.startsWith(QStringLiteral("//")))
        dir.remove(0, 1);
    if (!dir.isEmpty() && !dir.startsWith(QLatin1Char('/')))
        dir.prepend(QLatin1Char('/'));
    if (client.ChangeDir(dir))
        return true;
    if (!client.ChangeDir(QStringLiteral("/")))
        return false;
    for (const QString &part : dir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (client.ChangeDir(part))
            continue;
        client.MakeDir(part);
        if (!client.ChangeDir(part))
            return false;
    }
    return true;
}

// Shared by the FTP download and the FTP upload; initially true.
extern bool FtpPassiveMode;
// The FTP client of the running FTP download, for Stop and the watchdog.
extern TXclftp *CurrentFtpDownloadClient;

// Results of FtpDownloadFile.
enum FtpDownloadResult
{
    FtpDownloadFailed = 0,
    FtpDownloadDone = 1,
    FtpDownloadSameFilePresent = 2
};

// Downloads an ftp:// or ftps:// file into folder. name is the proposed name on entry and the name used
// on results 1 and 2. The file is received into name + "._tmp" and moved into place when complete; a later
// call resumes that transfer file.
int FtpDownloadFile(QString &name, const QString &url, const QString &folder, int sameMode, int nameType);
