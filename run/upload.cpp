#include "run/upload.h"

#include "engine/net/netglobals.h"
#include "engine/net/xclftp.h"
#include "engine/net/xclsftp.h"
#include "engine/platform/worklog.h"
#include "engine/rules/regexhelpers.h"
#include "engine/text/filenames.h"
#include "engine/text/text.h"
#include "run/attachmentnames.h"
#include "run/uploadseries.h"

#include <memory>

namespace {

void info(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

// The kept clients. An upload pumps events while it runs, and the window may close or Stop may be pressed
// meanwhile: a client is freed only when no upload is using it.
struct KeptClients
{
    std::unique_ptr<TXclftp> ftp;
    std::unique_ptr<TXclsftp> sftp;
    int uploadsRunning = 0;
    bool releaseWanted = false;
    QString sftpKeyFile;
};

KeptClients &kept()
{
    static KeptClients clients;
    return clients;
}

// Marks an upload as running for its whole duration, and frees the clients afterwards when that was asked
// in the meantime.
class UploadInProgress
{
public:
    UploadInProgress()
    {
        ++kept().uploadsRunning;
        BeginNetOp();
    }
    ~UploadInProgress()
    {
        EndNetOp();
        if (--kept().uploadsRunning == 0 && kept().releaseWanted)
            ReleaseUploadClients();
    }
    UploadInProgress(const UploadInProgress &) = delete;
    UploadInProgress &operator=(const UploadInProgress &) = delete;
};

// A kept connection that is still up after Close cannot be trusted: the client is dropped and made anew.
template <typename Client> void closeOrDrop(std::unique_ptr<Client> &client)
{
    client->Abort();
    client->Close();
    if (client->Connected())
        client = std::make_unique<Client>();
}

// The server and the login of the rule, on a client about to open.
void setLogin(CurlSession &client, const TRDataPost &rule)
{
    client.Server = rule.FTPserver;
    client.Port = rule.FTPport;
    client.UserName = rule.FTPuser;
    client.Password = rule.FTPpsw;
}

bool sameLogin(const CurlSession &client, const TRDataPost &rule)
{
    return client.Server == rule.FTPserver && client.Port == rule.FTPport &&
           client.UserName == rule.FTPuser && client.Password == rule.FTPpsw;
}

// Opens a client set up for the rule; a connection that does not come up says so in red.
template <typename Client> bool openOrSay(Client &client)
{
    if (client.Open() && client.Connected())
        return true;
    info(QStringLiteral("错误：FTP连接失败"), LogColour::Red);
    return false;
}

class FtpProtocol : public UploadProtocol
{
public:
    explicit FtpProtocol(const TRDataPost &rule) : m_rule(rule)
    {
        if (!kept().ftp)
            kept().ftp = std::make_unique<TXclftp>();
        // With TLS the data connection is always passive and the mode never switches.
        m_switchModes = rule.FTPpasv == 2 && !rule.useftps;
    }

    CurlSession &client() override { return *kept().ftp; }

    void start() override { FtpPassiveMode = m_rule.FTPpasv != 0; }

    bool connect() override
    {
        std::unique_ptr<TXclftp> &client = kept().ftp;
        // A connection that no longer answers, or one of other settings, is closed and opened anew in this
        // series: neither costs an attempt.
        if (client->Connected() && (!client->Noop() || !sameSettings(*client)))
            closeOrDrop(client);
        if (runState().StopRequested)
            return false;
        if (m_rule.useftps)
            FtpPassiveMode = true;
        client->PassiveMode = FtpPassiveMode;
        client->TimeoutMs = runState().ReadTimeoutSeconds * 1000;
        if (client->Connected())
            return true;
        setLogin(*client, m_rule);
        client->UseTls = m_rule.useftps;
        client->ProxyType = m_rule.ftpproxytype;
        client->ProxyServer = m_rule.ftpproxyurl;
        client->ProxyPort = m_rule.ftpproxyport;
        client->ProxyUser = m_rule.ftpproxyuser;
        client->ProxyPassword = m_rule.ftpproxypwd;
        return openOrSay(*client);
    }

    bool openFolder(const QString &folder) override { return kept().ftp->DoOpenCreatDir(folder); }
    void close() override { kept().ftp->Close(); }

    QString verificationLostMessage() const override
    {
        return QStringLiteral("提示：FTP无法进行远程文件验证，切换无验证模式上传");
    }

    void prepareRetry() override
    {
        if (!m_switchModes) {
            info(QStringLiteral("状态：FTP准备重试上传"), LogColour::Green);
            return;
        }
        FtpPassiveMode = !FtpPassiveMode;
        info(FtpPassiveMode ? QStringLiteral("状态：FTP更换为PASV模式重试上传")
                            : QStringLiteral("状态：FTP更换为PORT模式重试上传"),
             LogColour::Green);
    }

    QString successMessage(bool verifying, qint64) const override
    {
        return verifying ? QStringLiteral("状态：成功上传文件为：\r\n      ")
                         : QStringLiteral("状态：上传文件为：\r\n      ");
    }

private:
    // Encryption and every proxy field belong to a connection as much as the server and the login do: a
    // plain session never serves an FTPS rule.
    bool sameSettings(const TXclftp &client) const
    {
        return sameLogin(client, m_rule) && client.UseTls == m_rule.useftps &&
               client.ProxyType == m_rule.ftpproxytype && client.ProxyServer == m_rule.ftpproxyurl &&
               client.ProxyPort == m_rule.ftpproxyport && client.ProxyUser == m_rule.ftpproxyuser &&
               client.ProxyPassword == m_rule.ftpproxypwd;
    }

    const TRDataPost &m_rule;
    bool m_switchModes = false;
};

class SftpProtocol : public UploadProtocol
{
public:
    explicit SftpProtocol(const TRDataPost &rule) : m_rule(rule)
    {
        if (!kept().sftp)
            kept().sftp = std::make_unique<TXclsftp>();
    }

    CurlSession &client() override { return *kept().sftp; }

    bool connect() override
    {
        std::unique_ptr<TXclsftp> &client = kept().sftp;
        // Another server's connection is closed and the rule's opened in the same series.
        if (client->Connected() && !sameSettings(*client))
            closeOrDrop(client);
        if (runState().StopRequested)
            return false;
        client->TimeoutMs = runState().ReadTimeoutSeconds * 1000;
        if (client->Connected())
            return true;
        setLogin(*client, m_rule);
        client->PrivateKeyFile = kept().sftpKeyFile;
        return openOrSay(*client);
    }

    bool openFolder(const QString &folder) override { return kept().sftp->DoOpenCreatDir(folder); }
    void close() override { kept().sftp->Close(); }

    QString verificationLostMessage() const override
    {
        return QStringLiteral("提示：SFTP无法进行远程文件验证，切换无验证模式上传");
    }

    void prepareRetry() override { info(QStringLiteral("状态：FTP准备重试上传"), LogColour::Green); }

    QString successMessage(bool, qint64 lastRemoteSize) const override
    {
        return lastRemoteSize == -1 ? QStringLiteral("状态：上传文件为：\r\n      ")
                                    : QStringLiteral("状态：成功上传文件为：\r\n      ");
    }

private:
    bool sameSettings(const TXclsftp &client) const
    {
        return sameLogin(client, m_rule) && client.PrivateKeyFile == kept().sftpKeyFile;
    }

    const TRDataPost &m_rule;
};

// The remote folder of the article, or an empty text (with the red line) when the rule's settings give none.
bool remoteFolderFor(const TRDataFile &job, const Json &document, QString &folder)
{
    QString subFolder = ExpandSubFolder(job.datapost.filesubpath, job, document);
    // One leading separator is the rule's way of writing a folder under the base ("/<[time=yyyy]>/").
    QString relative = subFolder;
    if (relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\')))
        relative.remove(0, 1);
    if (!subFolder.isEmpty() && !IsValidFileName(relative)) {
        info(QStringLiteral("错误：文件子目录名称[ ") + subFolder + QStringLiteral(" ]无效"), LogColour::Red);
        return false;
    }
    folder = RemoteUploadFolder(job.datapost.pathfile, subFolder);
    if (!IsValidRemoteFolder(folder)) {
        info(QStringLiteral("错误：FTP附件目录参数错误，请检查设置"), LogColour::Red);
        return false;
    }
    return true;
}

bool uploadWith(UploadProtocol &protocol, TRDataFile &job, const TRDataPlan &plan, const Json &document)
{
    if (job.downfiles.isEmpty())
        return false;
    UploadInProgress running;
    info(QStringLiteral("状态：FTP上传开始"), LogColour::Black);
    QString folder;
    if (!remoteFolderFor(job, document, folder))
        return false;
    protocol.start();
    return RunUploadSeries(protocol, job, plan, folder);
}

} // namespace

QString RemoteUploadFolder(const QString &pathfile, const QString &subFolder)
{
    QString folder =
        EnsurePrefix(QString(pathfile).replace(QLatin1Char('\\'), QLatin1Char('/')), QStringLiteral("/"));
    if (!subFolder.isEmpty()) {
        const QString sub = EnsurePrefix(QString(subFolder).replace(QLatin1Char('\\'), QLatin1Char('/')),
                                         QStringLiteral("/"));
        folder = RemoveSuffix(folder, QStringLiteral("/")) + sub;
    }
    return RemoveSuffix(folder, QStringLiteral("/"));
}

bool IsValidRemoteFolder(const QString &folder)
{
    return folder.size() < 2 || RegexIsMatch(QStringLiteral("^(/[^\\\\/:\"<>|]+)+$"), folder, false);
}

bool FtpUploadFiles(TRDataFile &job, const TRDataPlan &plan, const Json &document)
{
    FtpProtocol protocol(job.datapost);
    return uploadWith(protocol, job, plan, document);
}

bool SftpUploadFiles(TRDataFile &job, const TRDataPlan &plan, const Json &document)
{
    SftpProtocol protocol(job.datapost);
    return uploadWith(protocol, job, plan, document);
}

bool UploadHasWork(const TRDataFile &job)
{
    return job.datacj.down && job.datapost.FTP && !TrimAll(job.upfiles).isEmpty() && !job.downfiles.isEmpty();
}

bool UploadArticleFiles(TRDataFile &job, const TRDataPlan &plan, const Json &document)
{
    if (!UploadHasWork(job))
        return true;
    KeptClients &clients = kept();
    if (job.datapost.usesftp) {
        if (clients.uploadsRunning == 0)
            clients.ftp.reset();
        return SftpUploadFiles(job, plan, document);
    }
    if (clients.uploadsRunning == 0)
        clients.sftp.reset();
    return FtpUploadFiles(job, plan, document);
}

TXclftp *UploadFtpClient()
{
    return kept().ftp.get();
}

TXclsftp *UploadSftpClient()
{
    return kept().sftp.get();
}

void AbortUploadTransfers()
{
    KeptClients &clients = kept();
    if (clients.ftp && clients.ftp->Connected())
        clients.ftp->Abort();
    if (clients.sftp && clients.sftp->Connected()) {
        clients.sftp->Abort();
        clients.sftp->Close();
    }
}

void ReleaseUploadClients()
{
    KeptClients &clients = kept();
    if (clients.uploadsRunning > 0) {
        clients.releaseWanted = true;
        return;
    }
    clients.releaseWanted = false;
    clients.ftp.reset();
    clients.sftp.reset();
}

void setUploadSftpKeyFile(const QString &path)
{
    kept().sftpKeyFile = path;
}
