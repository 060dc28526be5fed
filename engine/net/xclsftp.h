#pragma once

#include "engine/net/curlsession.h"
#include "engine/net/knownhosts.h"

#include <QString>

// An SFTP session over libcurl and libssh2. The server's host key is checked against the known_hosts files
// before anything is sent; no SSH agent is used.
class TXclsftp : public CurlSession
{
public:
    TXclsftp();

    // A private key file (with its ".pub" beside it) to log in with instead of the password.
    QString PrivateKeyFile;

    bool Open();
    void Close() { closeSession(); }
    bool ChangeDir(const QString &dir);
    bool MakeDir(const QString &dir);
    qint64 FileSize(const QString &name, bool *ok = nullptr) override;
    bool DoOpenCreatDir(const QString &dir) { return OpenCreateDirIn(*this, dir); }

    // Set when the last connection was refused for its host key.
    bool HostKeyRefused = false;

protected:
    QString urlFor(const QString &path, bool isDir) const override;
    void prepare(const QString &url) override;
    QString commandStatus() const override { return QStringLiteral("FTP指令发送"); }
    bool sessionSurvives(CURLcode code) const override;

private:
    static int checkHostKey(void *self, int keyType, const char *key, size_t length);
};
