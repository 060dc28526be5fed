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

    // Set when the last connection was refused for its host key.
    bool HostKeyRefused = false;

protected:
    QString urlFor(const QString &path, bool isDir) const override;
    void prepare(const QString &url) override;
    QString commandStatus() const override { return QStringLiteral("FTP指令发送"); }
    bool sessionSurvives(CURLcode code) const override;
    void prepareFolderCheck() override;
    QByteArray makeDirCommand(const QString &path) const override;
    bool runSizeRequest() override;

private:
    static int checkHostKey(void *self, int keyType, const char *key, size_t length);
};
