#pragma once

#include "engine/net/curlsession.h"
#include "engine/net/requests.h"

#include <QString>

// An FTP or FTPS session over libcurl; the upload keeps one between articles.
class TXclftp : public CurlSession
{
public:
    TXclftp();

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
    void Close() { closeSession(); }
    bool Noop();

protected:
    QString urlFor(const QString &path, bool isDir) const override;
    void prepare(const QString &url) override;
    QString commandStatus() const override { return QStringLiteral("正在执行指令"); }
    bool sessionSurvives(CURLcode code) const override;
    void prepareFolderCheck() override;
    QByteArray makeDirCommand(const QString &path) const override { return "MKD " + path.toUtf8(); }
    bool runSizeRequest() override;

private:
    curl_slist *m_openCommands = nullptr; // sent once after the proxy login
};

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

// Downloads an ftp:// or ftps:// file (request.url) into request.folder, named by request.name,
// request.nameType and request.sameMode; reply.name is the name used on results 1 and 2. The file is
// received into that name + "._tmp" and moved into place when complete; a later call resumes that transfer
// file.
int FtpDownloadFile(const DownloadRequest &request, DownloadReply &reply);
