#include "engine/net/update.h"

#include "engine/data/dbversion.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/nethttp.h"
#include "engine/net/url.h"
#include "engine/platform/inifile.h"
#include "engine/platform/process.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/platform/transferfile.h"
#include "engine/platform/updaterargs.h"
#include "engine/platform/versionmarker.h"
#include "engine/platform/worklog.h"
#include "engine/text/signature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// Upper bounds of what a server may hand over before it is checked; real ones are a few hundred bytes.
constexpr qint64 MaxDescriptorBytes = 1024 * 1024;
constexpr qint64 MaxSignatureFileBytes = 4096;

const QString NoServerLine = QStringLiteral("\r\n未设置升级服务器地址（Orvinta.ini [product] updateurl）");
const QString NotHttpsLine = QStringLiteral("\r\n拒绝非HTTPS升级地址：");
const QString NoKeyLine =
    QStringLiteral("\r\n未设置升级签名公钥（Orvinta.ini [product] updatekey），不进行升级");
const QString NotConnectedLine = QStringLiteral("\r\n未连接到OV升级中心");
const QString BadSignatureLine = QStringLiteral("\r\n升级信息签名无效");
const QString UpdaterUnreadableLine = QStringLiteral("\r\n无法正常访问更新程序ovrs");
const QString UpdaterRefreshedLine = QStringLiteral("\r\n升级程序ovrs已更新");
const QString UpdaterRefreshFailedLine = QStringLiteral("\r\n升级程序ovrs更新失败，升级未完成");
const QString InvalidUpdaterLine =
    QStringLiteral("\r\n警告：ovrs文件无效，无法自动重启，请前往官网下载最新程序");

void logLine(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

QString iniPath()
{
    return DataConfig.inipathname.isEmpty() ? ProgramFolder() + QStringLiteral("Orvinta.ini")
                                            : DataConfig.inipathname;
}

// Working is set while the check runs and given back its previous value afterwards, whatever happens: a
// check inside a running list round must not end that round's Working.
class WorkingForTheCheck
{
public:
    WorkingForTheCheck() : m_previous(runState().Working) { runState().Working = true; }
    ~WorkingForTheCheck() { runState().Working = m_previous; }
    WorkingForTheCheck(const WorkingForTheCheck &) = delete;
    WorkingForTheCheck &operator=(const WorkingForTheCheck &) = delete;

private:
    bool m_previous;
};

// Why the file cannot be started as a program; empty when it can.
QString startProblem(const QString &program)
{
    const QFileInfo info(program);
    if (!info.exists())
        return QStringLiteral("升级程序不存在：") + program;
    if (!info.isFile())
        return QStringLiteral("升级程序不是普通文件：") + program;
    if (!info.isExecutable())
        return QStringLiteral("升级程序不可执行：") + program;
    return {};
}

// The main program's arguments as the updater gets them: its absolute path first, never a relative
// argv[0] that would mean nothing in the updater's working folder.
QStringList mainProgramArguments()
{
    QStringList arguments = QCoreApplication::arguments();
    const QString self = QCoreApplication::applicationFilePath();
    if (arguments.isEmpty())
        arguments.append(self);
    else
        arguments[0] = self;
    return arguments;
}

// The rename of a file into the folder, on disk; best effort.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Downloads go into a private folder inside the program folder: nothing the server sends lands under a
// name the program uses before it has been checked, and the finished updater is renamed over the old one
// on the same file system. Every hop is https:// and every file has its cap: a larger answer stops as soon
// as it passes it. The folder and whatever is left in it go when the object goes; one that a killed check
// left behind goes at the start of the next check.
class UpdateDownloads
{
public:
    UpdateDownloads() : m_dir(ProgramFolder() + LeftoverPrefix + QStringLiteral("XXXXXX")) {}

    static inline const QString LeftoverPrefix = QStringLiteral(".ovrs-update-");

    // The file's bytes; nullopt when the download failed, was refused (see refused()), the answer was an
    // error status, or the file passed maxBytes.
    std::optional<QByteArray> fetch(const QString &url, const QString &name, qint64 maxBytes)
    {
        const std::optional<FileIdentity> written = download(url, name, maxBytes);
        WrittenFile file;
        bool read = false;
        QByteArray bytes;
        if (written && file.open(path(name), *written))
            bytes = file.readAll(maxBytes, &read);
        return read ? std::optional<QByteArray>(bytes) : std::nullopt;
    }

    // The same, NetAttempts + 1 times at most, as pages are fetched; a stop ends the attempts (each one
    // begins by taking a stop request), and so does a refused address, which stays refused.
    std::optional<QByteArray> fetchWithRetry(const QString &url, const QString &name, qint64 maxBytes)
    {
        runState().StopRequested = false;
        for (int attempt = 0; attempt <= runState().NetAttempts && m_refused.isEmpty(); ++attempt) {
            if (std::optional<QByteArray> bytes = fetch(url, name, maxBytes))
                return bytes;
        }
        return std::nullopt;
    }

    // The file written under name in the private folder; nullopt when the download failed.
    std::optional<FileIdentity> download(const QString &url, const QString &name, qint64 maxBytes)
    {
        if (!m_dir.isValid())
            return std::nullopt;
        DownloadReply reply;
        const DownloadRequest request{.url = url,
                                      .folder = m_dir.path(),
                                      .name = name,
                                      .sameMode = 2,
                                      .urlEncode = true,
                                      .allowCaching = false,
                                      .httpsOnly = true,
                                      .maxBytes = maxBytes};
        const int result = HttpDownloadFile(request, reply);
        if (!reply.refusedUrl.isEmpty())
            m_refused = reply.refusedUrl;
        if (result != HttpDownloadDone || reply.name != name || !reply.file.isValid())
            return std::nullopt;
        return reply.file;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The address that was not https:// (asked for, or named by a redirect), when a download was refused.
    QString refused() const { return m_refused; }

private:
    QTemporaryDir m_dir;
    QString m_refused;
};

// The line of a failed download: the refusal of an address that is not https://, or the given one.
void logFailure(const UpdateDownloads &downloads, const QString &line)
{
    if (!downloads.refused().isEmpty())
        logLine(NotHttpsLine + MaskUrlPassword(downloads.refused()), LogColour::Green);
    else
        logLine(line, LogColour::Green);
}

// The signed descriptor's keys; nullopt after a logged refusal.
std::optional<UpdateDescriptor> fetchDescriptor(UpdateDownloads &downloads, const QString &address,
                                                const QByteArray &key)
{
    const std::optional<QByteArray> bytes =
        downloads.fetchWithRetry(address, QStringLiteral("update.inf"), MaxDescriptorBytes);
    if (!bytes) {
        logFailure(downloads, NotConnectedLine);
        return std::nullopt;
    }
    const std::optional<QByteArray> signature = downloads.fetchWithRetry(
        DetachedSignatureUrl(address), QStringLiteral("update.inf.sig"), MaxSignatureFileBytes);
    if (!signature || !VerifySignedFile(key, *bytes, *signature)) {
        logFailure(downloads, BadSignatureLine);
        return std::nullopt;
    }
    UpdateDescriptor descriptor = ParseUpdateDescriptor(QString::fromUtf8(*bytes));
    if (!descriptor.complete()) {
        logLine(NotConnectedLine, LogColour::Green);
        return std::nullopt;
    }
    return descriptor;
}

// The updater is refreshed when the descriptor names a newer one, or the same version in another size (a
// rebuilt file). An older one counts as current: a replayed old descriptor, validly signed as it once was,
// must not bring back an older updater.
bool updaterNeedsRefresh(const UpdateDescriptor &descriptor, const QString &localVersion, qint64 localSize)
{
    const int order = CompareVersion(descriptor.updaterVer, localVersion);
    return order > 0 || (order == 0 && descriptor.updaterSize != localSize);
}

// The new updater, downloaded (stopped as soon as it passes the listed size) and checked (size, signature)
// in the private folder, made executable and flushed, then renamed over the old one in one step; on any
// failure the old one stays as it was. Everything after the download acts on the file the download wrote,
// held open, never on what its name may lead to.
bool replaceUpdater(UpdateDownloads &downloads, const UpdateDescriptor &descriptor, const QByteArray &key,
                    const QString &target)
{
    const QString name = UpdaterFileName;
    const std::optional<FileIdentity> written =
        downloads.download(descriptor.updaterUrl, name, descriptor.updaterSize);
    const QString received = downloads.path(name);
    WrittenFile file;
    if (!written || !file.open(received, *written) || file.size() != descriptor.updaterSize)
        return false;
    const std::optional<QByteArray> signature = downloads.fetch(
        DetachedSignatureUrl(descriptor.updaterUrl), name + QStringLiteral(".sig"), MaxSignatureFileBytes);
    bool read = false;
    const QByteArray bytes = file.readAll(descriptor.updaterSize, &read);
    if (!signature || !read || !VerifySignedFile(key, bytes, *signature))
        return false;
    if (!file.setMode(0755) || !file.sync() || !RenameWrittenFile(received, target, *written))
        return false;
    syncFolder(ProgramFolder());
    return true;
}

// Steps 6 and 7 of the check: the product version raised from Orvinta.ini, then ovrs started when the
// server offers a newer product.
void startUpdaterWhenNewer(int mode, const QString &extraArgument, const QString &programWord,
                           const UpdateDescriptor &descriptor)
{
    const int iniVersion = IniFile(iniPath()).readInteger(OvIni::Product, OvIni::ProductVer, 0);
    if (runState().ProductVersion < iniVersion) {
        runState().ProductVersion = iniVersion;
        if (DM) {
            QSqlQuery update(DM->FConnbase());
            update.prepare(QStringLiteral("update base set productver=:ver"));
            update.bindValue(QStringLiteral(":ver"), iniVersion);
            update.exec(); // a failed store changes nothing of the check
        }
    }
    if (CompareVersion(descriptor.productVer, QString::number(runState().ProductVersion)) <= 0)
        return;
    QString failure;
    if (!LaunchUpdater(mode, UpdaterFileName, programWord, extraArgument, &failure))
        logLine(QStringLiteral("警告：") + failure, LogColour::Red);
}

QString descriptorValue(const QString &text, const QString &key)
{
    const QString opening = u'#' + key + u'=';
    const qsizetype start = text.indexOf(opening);
    if (start < 0)
        return {};
    const qsizetype valueStart = start + opening.size();
    const qsizetype end = text.indexOf(u'#', valueStart);
    if (end < 0)
        return {};
    return text.mid(valueStart, end - valueStart).trimmed();
}

} // namespace

UpdateDescriptor ParseUpdateDescriptor(const QString &text)
{
    UpdateDescriptor descriptor{.productVer = descriptorValue(text, QStringLiteral("product_ver")),
                                .updaterVer = descriptorValue(text, QStringLiteral("updater_ver")),
                                .updaterUrl = descriptorValue(text, QStringLiteral("updater_url"))};
    QString size = descriptorValue(text, QStringLiteral("updater_size"));
    size.remove(u',');
    bool ok = false;
    const qint64 bytes = size.toLongLong(&ok);
    if (ok && bytes >= 0)
        descriptor.updaterSize = bytes;
    return descriptor;
}

bool CheckForUpdate(int mode, const QString &extraArgument, const QString &programWord)
{
    WorkingForTheCheck working;
    if (programWord.isEmpty())
        return false;

    // Three refusals before any traffic: no server, a server that is not https://, no key to check with.
    const IniFile ini(iniPath());
    const QString base = ini.readString(OvIni::Product, OvIni::ProductUpdateUrl).trimmed();
    if (base.isEmpty()) {
        logLine(NoServerLine, LogColour::Green);
        return false;
    }
    const QString address = base + QStringLiteral("/update/") + programWord + QStringLiteral("update.inf");
    if (!IsHttpsAddress(address)) {
        logLine(NotHttpsLine + MaskUrlPassword(address), LogColour::Green);
        return false;
    }
    const QByteArray key = DecodeUpdateKey(ini.readString(OvIni::Product, OvIni::ProductUpdateKey));
    if (key.isEmpty()) {
        logLine(NoKeyLine, LogColour::Green);
        return false;
    }

    RemoveLeftoverTemporaries(ProgramFolder(), UpdateDownloads::LeftoverPrefix, Leftovers::Folders);
    UpdateDownloads downloads;
    const std::optional<UpdateDescriptor> descriptor = fetchDescriptor(downloads, address, key);
    if (!descriptor)
        return false;

    const QString updater = ProgramFolder() + UpdaterFileName;
    const QFileInfo local(updater);
    if (!local.isFile()) {
        logLine(UpdaterUnreadableLine, LogColour::Green);
        return false;
    }
    if (updaterNeedsRefresh(*descriptor, GetFileVersionText(updater), local.size())) {
        if (!IsHttpsAddress(descriptor->updaterUrl)) {
            logLine(NotHttpsLine + MaskUrlPassword(descriptor->updaterUrl), LogColour::Green);
            return false;
        }
        if (!replaceUpdater(downloads, *descriptor, key, updater)) {
            logFailure(downloads, UpdaterRefreshFailedLine);
            return false;
        }
        logLine(UpdaterRefreshedLine, LogColour::Blue);
    }

    try {
        startUpdaterWhenNewer(mode, extraArgument, programWord, *descriptor);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("警告：") + QString::fromUtf8(error.what()), LogColour::Red);
    }
    return true;
}

bool LaunchUpdater(int mode, const QString &updaterFile, const QString &programWord,
                   const QString &extraArgument, QString *failure)
{
    const QString program = ProgramFolder() + updaterFile;
    QString problem = startProblem(program);
    if (problem.isEmpty()) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(UpdaterArguments({.mode = mode,
                                               .processId = QCoreApplication::applicationPid(),
                                               .mainArguments = mainProgramArguments(),
                                               .programWord = programWord,
                                               .extraArgument = extraArgument}));
        process.setWorkingDirectory(ProgramFolder());
        if (!StartDetached(process))
            problem = QStringLiteral("无法启动升级程序：") + program + QStringLiteral("（") +
                      process.errorString() + QStringLiteral("）");
    }
    if (failure)
        *failure = problem;
    return problem.isEmpty();
}

bool RequestRestart()
{
    try {
        const QString updater = ProgramFolder() + UpdaterFileName;
        if (GetFileVersionText(updater).isEmpty() || !startProblem(updater).isEmpty()) {
            logLine(InvalidUpdaterLine, LogColour::Purple);
            runState().RestartRequested = false;
            return false;
        }
        if (runState().AutoMode)
            runState().RestartExtraArgs = QStringLiteral("/auto");
        runState().RestartRequested = true;
        return true;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("错误：") + QString::fromUtf8(error.what()), LogColour::Red);
        return false;
    }
}

void RestartThroughUpdater()
{
    if (!runState().RestartRequested)
        return;
    QString failure;
    if (!LaunchUpdater(0, UpdaterFileName, OvIni::ProgramWord, runState().RestartExtraArgs, &failure)) {
        std::fprintf(stderr, "OV3base: %s\n", failure.toUtf8().constData());
        std::fflush(stderr);
    }
}
