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

    // Enters dir, absolute or relative to the current folder.
    bool ChangeDir(const QString &dir);
    bool MakeDir(const QString &dir);
    // Changes into dir, creating missing levels ("a b/c" is the level "a b", then "c").
    bool DoOpenCreatDir(QString dir);
    // The size of a file: -1 when it does not exist; ok false on other errors.
    qint64 FileSize(const QString &name, bool *ok = nullptr);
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
    // Sets, on a prepared request for a folder, what shows that the folder exists and may be entered.
    virtual void prepareFolderCheck() = 0;
    // The quote command that creates the folder at the absolute path.
    virtual QByteArray makeDirCommand(const QString &path) const = 0;
    // Runs a prepared request for a file's size; true when the answer states it.
    virtual bool runSizeRequest() = 0;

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
