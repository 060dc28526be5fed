#pragma once

#include "engine/net/curltransfer.h"

#include <QString>

// What the FTP and SFTP clients share: a libcurl session whose connection stays open between operations
// (in the session's own connection cache), the folder it is in, and file transfers in both directions.
// Paths are absolute from the server's root or relative to the current folder.
class CurlSession
{
public:
    CurlSession();
    virtual ~CurlSession();

    QString Server;
    int Port = 0;
    QString UserName;
    QString Password;
    int TimeoutMs = 60000;

    bool Connected() const { return m_connected; }
    void Abort() { m_transfer.abort(); }
    QString CurrentDir() const { return m_dir; }

    // The size of a file: -1 when it does not exist; ok false on other errors.
    virtual qint64 FileSize(const QString &name, bool *ok = nullptr) = 0;
    bool FileExists(const QString &name) { return FileSize(name) >= 0; }
    // Receives a file into localPath, continuing at restartAt (0: from the start).
    bool GetFile(const QString &name, const QString &localPath, qint64 restartAt = 0);
    // Sends localPath from position from (0: the whole file, replacing; above 0: appended to the remote
    // file, which holds that many bytes already).
    bool PutFile(const QString &localPath, const QString &name, qint64 from = 0);

    QString ErrorText;

protected:
    virtual QString urlFor(const QString &path, bool isDir) const = 0;
    // Sets every option of an operation on url; each subclass adds its own before the common ones.
    virtual void prepare(const QString &url) = 0;
    // The status text of a command ("send command" event).
    virtual QString commandStatus() const = 0;
    // Whether a failure with this code leaves the session usable.
    virtual bool sessionSurvives(CURLcode code) const = 0;

    void prepareCommon(const QString &url);
    // Connects and logs in (an operation on the root folder); reports "FTP已连接".
    bool openSession();
    void setQuote(const QByteArray &command);
    QString absolute(const QString &path) const;
    bool run();
    void closeSession();

    CurlTransfer m_transfer{true};
    curl_slist *m_quote = nullptr;
    bool m_connected = false;
    QString m_dir = QStringLiteral("/");
    CURLcode m_lastCode = CURLE_OK;
    qint64 m_lastProgress = -1;
};

// Changes a connected client into dir, creating missing levels ("a b/c" is the level "a b", then "c").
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
