/*
 * Runs an update from the check to the finished installation and shows each stage in the view. A
 * check reads the product data, fetches the list and turns its entries into the download list; the
 * installation then prepares all files, closes the main program if needed and puts the files in
 * place. The button's tag carries the state between clicks: start, retry or start the main
 * program. UpdateCancelled, shared with the network code, ends waits and downloads, and a counter
 * of running work tells the window whether it may close.
 */
#include "updater/session.h"

#include "engine/platform/files.h"
#include "engine/platform/inifile.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/prompts.h"
#include "engine/platform/transferfile.h"
#include "engine/text/signature.h"
#include "updater/installer.h"
#include "updater/mainprogram.h"
#include "updater/netstate.h"
#include "updater/processes.h"
#include "updater/rarextract.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <exception>
#include <sys/stat.h>

namespace ovrs {

namespace {

const QString UpdateNowCaption = QStringLiteral("立即更新");
const QString RetryCaption = QStringLiteral("重试");
const QString StartMainCaption = QStringLiteral("启动主程序");
const QString CloseCaption = QStringLiteral("关闭");
const QString PromptCaption = QStringLiteral("提示");

// How often a wait for the main program to end looks whether it has.
constexpr int EndPollMs = 100;

// Counts a running operation for as long as the object lives, so early returns and exceptions are
// covered too. It is a count and not a flag because an automatic check runs ExecuteUpdate inside
// itself: the count goes to 2, and back to 1 while the check is still running.
class Busy
{
public:
    explicit Busy(int &count) : m_count(count) { ++m_count; }
    ~Busy() { --m_count; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    int &m_count;
};

QString iniFile()
{
    return ProgramFolder() + QStringLiteral("Orvinta.ini");
}

UpdateSource readUpdateSource()
{
    const IniFile ini(iniFile());
    return UpdateSource{.serverUrl = ini.readString(OvIni::Product, OvIni::ProductUpdateUrl).trimmed(),
                        .publicKey =
                            DecodeUpdateKey(ini.readString(OvIni::Product, OvIni::ProductUpdateKey))};
}

QString extractionError(const TRdownfile &file)
{
    return QStringLiteral("解压文件") + file.name +
           (file.compress == 1 ? QStringLiteral("失败，请确认OV文件夹中所有文件都已关闭")
                               : QStringLiteral("失败，请确认OV文件夹中所有文件和子文件夹都已关闭"));
}

// Kind 1 is an archive from which the one entry called file.name is taken, kind 2 an archive
// unpacked whole; other values are installed as downloaded.
bool isArchive(const TRdownfile &file)
{
    return file.compress == 1 || file.compress == 2;
}

// Archives unpack into a folder of this name and six more characters in the program folder.
const QString StagingPrefix = QStringLiteral(".ovrs-staging-");

// Waits up to milliseconds for the main program to end; false when it still runs (or the update was
// cancelled meanwhile).
bool waitForEnd(const UpdaterContext &context, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // The process is looked at before the deadline, so one that ended during the last pause still
    // counts as ended, and a wait of 0 ms still gives a true answer.
    while (MainProgramRunning(context)) {
        if (deadline.hasExpired() || netState().UpdateCancelled)
            return false;
        WaitPumping(EndPollMs);
    }
    return true;
}

} // namespace

UpdateSession::UpdateSession(UpdaterContext &context, UpdateView &view, SessionTimings timings)
    : m_context(context), m_view(view), m_timings(timings), m_button{.caption = UpdateNowCaption,
                                                                     .tag = TagStartUpdate,
                                                                     .visible = true,
                                                                     .enabled = false}
{
    // The callback holds this session's pointer in the global state, so the destructor has to
    // clear it; progress reported later would otherwise reach a destroyed object.
    netState().progressChanged = [this](int position) { m_view.setProgress(position); };
    m_view.setUpdateButton(m_button);
}

UpdateSession::~UpdateSession()
{
    netState().progressChanged = {};
}

void UpdateSession::setButton(const UpdateButton &button)
{
    m_button = button;
    m_view.setUpdateButton(m_button);
}

void UpdateSession::setCounter(int position)
{
    m_view.setCounter(QString::number(position) + u'/' + QString::number(m_downloadList.size()),
                      UpdateColour::Black);
}

// Ends a failed check: the log is replaced by the one error line, the counter starts again and the
// button offers a retry. m_downloadList is left as it is, so a caller that rejects the list must
// clear it first, or the counter shows the old total.
void UpdateSession::checkError(const QString &text)
{
    m_view.ClearLog();
    m_view.AppendLogLine(text, UpdateColour::Black);
    m_view.setMessage(QString(), UpdateColour::Black);
    setCounter(0);
    setButton({.caption = RetryCaption, .tag = TagRetry, .visible = true, .enabled = true});
}

void UpdateSession::CheckForUpdates()
{
    Busy busy(m_busy);
    // What an update killed halfway left behind (this run holds the folder's lock, so no other one uses it).
    RemoveLeftoverTemporaries(ProgramFolder(), StagingPrefix, Leftovers::Folders);
    m_view.ClearLog();
    const ProductInfo info = ReadProductInfo(iniFile(), m_context.ProductType);
    if (!info.ok) {
        checkError(QStringLiteral("获取版本信息失败"));
        return;
    }
    // The type found in the ini file is kept in the context, so later reads and the request for
    // the list use the same one.
    m_context.ProductType = info.type;
    const UpdateListReading reading = FetchUpdateList(readUpdateSource(), info.type, info.ver);
    switch (reading.status) {
    case ListHasNothing:
        m_view.AppendLogLine(QStringLiteral("无可用更新"), UpdateColour::Black);
        m_view.setMessage(QString(), UpdateColour::Black);
        setButton({.caption = m_button.caption, .tag = m_button.tag, .visible = false, .enabled = false});
        break;
    case ListHasUpdates:
        m_entries = reading.entries;
        // The highest version seen is kept across repeated checks; FinishUpdate writes it once the
        // files are installed.
        m_newVersion = qMax(m_newVersion, reading.newVersion);
        // On false the error and the retry button are already shown, so nothing more is done here.
        if (!BuildDownloadList())
            break;
        if (m_context.UpdaterMode == ModeAutomatic) {
            // BuildDownloadList has just enabled the button; it is switched off again because the
            // update starts by itself.
            setButton({.caption = m_button.caption,
                       .tag = m_button.tag,
                       .visible = m_button.visible,
                       .enabled = false});
            ExecuteUpdate();
            // Runs whatever ExecuteUpdate returned, so a failed automatic update still brings the
            // user's program back.
            StartMainProgram(m_context);
        } else if (m_context.UpdaterMode == ModeStandalone) {
            standaloneSteps();
        }
        break;
    case ListNoAnswer:
        checkError(QStringLiteral("获取更新信息失败"));
        break;
    case ListNotAList:
        checkError(QStringLiteral("获取更新信息无效"));
        break;
    case ListEmptyDocument:
        checkError(QStringLiteral("获取更新信息无可用数据"));
        break;
    // The remaining statuses come with their own error text. It is added below the existing log,
    // which checkError would have cleared.
    default:
        m_view.AppendLogLine(QStringLiteral("警告：") + reading.error, UpdateColour::Red);
        setButton({.caption = RetryCaption, .tag = TagRetry, .visible = true, .enabled = true});
        m_view.AppendLogLine(QStringLiteral("执行更新失败"), UpdateColour::Red);
        break;
    }
}

// Prepares an update that was not started by a running main program. It must follow
// BuildDownloadList, which shows the button: when the product data has no softname, the button is
// hidden again and the update cannot be started.
void UpdateSession::standaloneSteps()
{
    m_view.setMessage(QStringLiteral("更新前请关闭主程序和相关文件"), UpdateColour::Blue);
    const ProductInfo info = ReadProductInfo(iniFile(), m_context.ProductType);
    if (info.softname.isEmpty()) {
        m_view.AppendLogLine(QStringLiteral("获取程序信息失败"), UpdateColour::Red);
        m_view.setMessage(QStringLiteral("无法启动更新"), UpdateColour::Red);
        m_view.setCancelCaption(CloseCaption);
        setButton({.caption = m_button.caption, .tag = m_button.tag, .visible = false, .enabled = false});
        return;
    }
    m_context.MainProgramPath = info.softname;
    // 0 stands for no known process: closeMainProgram then asks the user to close the program and
    // sends no signal.
    m_context.MainProcessId = 0;
}

// Rebuilds m_downloadList from m_entries and logs each entry's title, date and notes on the way.
// Entries without a file list only add to the log. True means that the button is ready to start
// the update.
bool UpdateSession::BuildDownloadList()
{
    ClearDownloadList(m_downloadList);
    for (const XmlNode &entry : std::as_const(m_entries)) {
        if (const XmlNode *title = entry.child(QStringLiteral("title")))
            m_view.AppendLogLine(NodeText(*title), UpdateColour::Blue);
        if (const XmlNode *date = entry.child(QStringLiteral("date")))
            m_view.AppendLogLine(QStringLiteral("日期：") + NodeText(*date), UpdateColour::Black);
        if (const XmlNode *log = entry.child(QStringLiteral("log"))) {
            m_view.AppendLogLine(NodeText(*log), UpdateColour::Black);
            m_view.AppendLogLine(QString(), UpdateColour::Black);
        }
        const XmlNode *files = entry.child(QStringLiteral("downfiles"));
        if (!files)
            continue;
        for (const XmlNode &element : files->children) {
            if (element.name.compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0)
                continue;
            TRdownfile file;
            const FileElement read = ReadDownFile(element, file);
            if (read == FileElement::Skipped)
                continue;
            if (read == FileElement::Refused) {
                // One refused element drops the whole list, so an update is not installed with a
                // part missing. It is cleared before checkError so that the counter shows 0/0.
                ClearDownloadList(m_downloadList);
                checkError(QStringLiteral("解析更新信息失败"));
                return false;
            }
            // Of several elements with the same path and name, the first one in the list is kept.
            if (!DownloadListContains(m_downloadList, file.path, file.name))
                m_downloadList.append(file);
        }
    }
    setCounter(0);
    setButton({.caption = UpdateNowCaption, .tag = TagStartUpdate, .visible = true, .enabled = true});
    m_view.setProgress(0);
    m_view.setProgressPanelVisible(true);
    return true;
}

// Runs one attempt and cleans up after it. The transfer files are deleted after success, failure
// and a caught exception alike, and only a complete installation reaches FinishUpdate, which
// records the version.
bool UpdateSession::ExecuteUpdate()
{
    Busy busy(m_busy);
    netState().UpdateCancelled = false;
    // Consent to close the main program holds for one attempt only; a retry asks again.
    m_agreedToClose = false;
    bool done = false;
    try {
        done = installAll();
    } catch (const std::exception &) {
        ShowUpdateError(QStringLiteral("更新失败"));
    }
    deleteTransferFiles();
    if (done)
        FinishUpdate();
    return done;
}

bool UpdateSession::installAll()
{
    // Nothing to install counts as done, so ExecuteUpdate still goes on to FinishUpdate.
    if (m_downloadList.isEmpty())
        return true;
    const QString programFolder = ProgramFolder();
    // A file that passed the first stage and waits to be installed. file points into
    // m_downloadList, so that list must not change until the second stage is over.
    struct Prepared
    {
        const TRdownfile *file;
        InstallTarget target;
        FileIdentity written; // the checked download
        QString extracted;    // the archive's staging folder
    };
    QList<Prepared> prepared;
    // Archives unpack into a folder of the program folder's own file system, so their files are renamed
    // into place; it goes with whatever is left in it.
    QTemporaryDir staging(programFolder + StagingPrefix + QStringLiteral("XXXXXX"));

    // First every file is downloaded, checked and, when it is an archive, unpacked: a failure here leaves
    // the installation exactly as it was.
    for (qsizetype i = m_downloadList.size() - 1, position = 1; i >= 0; --i, ++position) {
        // The list is walked from its end: with three files i is 2, 1, 0 while the counter shows
        // 1/3, 2/3, 3/3. The second stage follows prepared and so installs in this same order.
        const TRdownfile &file = m_downloadList.at(i);
        setCounter(int(position));
        const std::optional<InstallTarget> target = PrepareTarget(programFolder, file);
        if (!target) {
            ShowUpdateError(QStringLiteral("创建本地文件夹失败"));
            return false;
        }
        const std::optional<FileIdentity> written = DownloadChecked(file, *target);
        if (!written) {
            // A cancelled download also comes back empty, but the user asked for that, so no error
            // is shown.
            if (!netState().UpdateCancelled)
                ShowUpdateError(QStringLiteral("更新文件") + file.name + QStringLiteral("失败"));
            return false;
        }
        Prepared item{.file = &file, .target = *target, .written = *written, .extracted = QString()};
        if (isArchive(file)) {
            // Each archive gets its own subfolder, named by its list index, so equal file names in
            // two archives cannot collide.
            item.extracted = staging.filePath(QString::number(i));
            const RarExtraction extraction{.folder = item.extracted,
                                           .archive = target->upFile(),
                                           .names =
                                               file.compress == 1 ? QStringList{file.name} : QStringList(),
                                           .maxTotalBytes = ExtractionLimit(file.size)};
            // The order matters: ExtractRar needs an existing folder, and the archive is compared
            // with the checked download immediately before it is opened, so a file swapped in
            // between is not unpacked.
            if (!staging.isValid() || !QDir().mkpath(item.extracted) ||
                !IsWrittenFile(target->upFile(), *written) || !ExtractRar(extraction)) {
                ShowUpdateError(extractionError(file));
                return false;
            }
        }
        prepared.append(item);
        if (netState().UpdateCancelled)
            return false;
    }

    // A single file with umod 1 is enough to close the main program before anything is put in
    // place.
    const bool closesMainProgram = std::any_of(m_downloadList.cbegin(), m_downloadList.cend(),
                                               [](const TRdownfile &f) { return f.umod == 1; });
    if (closesMainProgram) {
        switch (closeMainProgram()) {
        case CloseOutcome::Cancelled:
            return false;
        case CloseOutcome::Declined:
            ShowUpdateError(QStringLiteral("更新已经取消"));
            return false;
        case CloseOutcome::Closed:
            break;
        }
    }

    // Then everything is put in place, one rename per file; closing the window no longer stops this part,
    // which would leave files of two versions side by side. It only gives up the wait for a program the
    // update runs: the version is then not written, so the next check offers the update (and that program)
    // again.
    bool ranWhole = true;
    for (const Prepared &item : std::as_const(prepared)) {
        const TRdownfile &file = *item.file;
        const QString installed = item.target.file();
        const bool executable = file.type == u"main" || file.type == u"run";
        if (isArchive(file)) {
            // Unpacked files get their executable mode in a step of their own after the move,
            // whereas RenameIntoPlace is told about it directly.
            if (!MoveStagedFiles(item.extracted, item.target.base, programFolder) ||
                (executable && !SetModeOfWrittenFile(installed, 0755))) {
                ShowUpdateError(extractionError(file));
                return false;
            }
        } else if (!RenameIntoPlace(item.target.upFile(), installed, executable, item.written)) {
            ShowUpdateError(QStringLiteral("更新文件") + file.name +
                            QStringLiteral("失败，请确认OV文件夹中所有文件和子文件夹都已关闭"));
            return false;
        }
        // A main program delivered under another name is renamed to the name the updater starts.
        // For an archive, item.written describes the archive and not the file unpacked from it, so
        // an empty identity is passed.
        if (file.type == u"main" && !IsSameFile(installed, MainProgramFile()) &&
            !RenameIntoPlace(installed, MainProgramFile(), true,
                             isArchive(file) ? FileIdentity{} : item.written)) {
            // Removes the copy under the delivered name, which would otherwise stay beside the old
            // main program.
            QFile::remove(installed);
            ShowUpdateError(QStringLiteral("更新失败，请确认OV主程序已关闭"));
            return false;
        }
        if (file.type == u"run") {
            ShellExecuteWait(installed, QStringList(), programFolder, true, true);
            // The wait may have been given up on cancelling, so whether the program finished is
            // unknown. The remaining files are still installed, but the result becomes false.
            ranWhole = ranWhole && !netState().UpdateCancelled;
        }
    }
    return ranWhole;
}

// Returns Closed once the main program no longer runs. In automatic mode it is signalled without a
// question; otherwise the user has to agree once per attempt.
UpdateSession::CloseOutcome UpdateSession::closeMainProgram()
{
    if (m_context.MainProcessId == 0) {
        prompts().information(QStringLiteral("请确认已关闭OV主程序"), PromptCaption);
        return CloseOutcome::Closed;
    }
    // The main program ends cleanly on SIGTERM (also hidden in the tray in the middle of a run); it is
    // asked again every few seconds and killed only when it has not ended long after the first request.
    QElapsedTimer sinceFirstRequest;
    // With a repeat of 3 s and a kill limit of 10 s, a program that does not react gets SIGTERM at
    // about 0, 3, 6 and 9 s and SIGKILL at 12 s, because the limit is only looked at once per
    // round.
    while (MainProgramRunning(m_context)) {
        if (netState().UpdateCancelled)
            return CloseOutcome::Cancelled;
        if (m_context.UpdaterMode != ModeAutomatic && !m_agreedToClose) {
            const int answer = prompts().show(Prompts::Icon::Information, PromptCaption,
                                              QStringLiteral("准备更新OV主程序，请点击确定关闭主程序"),
                                              Prompts::Ok | Prompts::Cancel, Prompts::Ok);
            if (answer != Prompts::Ok)
                return CloseOutcome::Declined;
            m_agreedToClose = true;
            continue; // it may have ended while the question was open
        }
        // The clock is not valid before the first signal, so that one is SIGTERM, however long the
        // question stood open.
        const bool overdue =
            sinceFirstRequest.isValid() && sinceFirstRequest.elapsed() >= m_timings.killAfterMs;
        SignalProgramProcess(m_context.MainProcessId, MainProgramFile(), overdue ? SIGKILL : SIGTERM);
        if (!sinceFirstRequest.isValid())
            sinceFirstRequest.start();
        // The result is not needed: the loop condition looks at the process again, and the next
        // round checks for cancelling.
        waitForEnd(m_context, m_timings.closeRepeatMs);
    }
    // The program may end just as the window is closed; cancelling then takes precedence, and
    // nothing is installed.
    return netState().UpdateCancelled ? CloseOutcome::Cancelled : CloseOutcome::Closed;
}

void UpdateSession::deleteTransferFiles() const
{
    const QString programFolder = ProgramFolder();
    for (const TRdownfile &file : m_downloadList) {
        const std::optional<QString> path = NormalizedInstallPath(file.path);
        if (!path)
            continue;
        // ProgramFolder ends with a slash, a normalized path does not. Path "bin" and name
        // "x\a.dll" give the mask "bin/x/a.dll._up*" below the program folder.
        const QString base = path->isEmpty() ? programFolder : programFolder + *path + u'/';
        DeleteFilesByMask(base + QString(file.name).replace(u'\\', u'/') + QStringLiteral("._up*"));
    }
}

void UpdateSession::FinishUpdate()
{
    // A list of notices only has no version: the installed one stays, or every entry would look new.
    if (m_newVersion > 0)
        IniFile(iniFile()).writeInteger(OvIni::Product, OvIni::ProductVer, m_newVersion);
    m_view.setMessage(QStringLiteral("更新完成"), UpdateColour::Blue);
    m_view.setCancelCaption(CloseCaption);
    setButton({.caption = StartMainCaption, .tag = TagStartMainProgram, .visible = true, .enabled = true});
}

// Leaves the log as it is, unlike checkError, so the notes on the update stay readable beside the
// error.
void UpdateSession::ShowUpdateError(const QString &text)
{
    m_view.setMessage(text, UpdateColour::Red);
    setButton({.caption = RetryCaption, .tag = TagRetry, .visible = true, .enabled = true});
}

void UpdateSession::updateButtonClicked()
{
    if (isBusy())
        return;
    const int tag = m_button.tag;
    // The button is switched off before the work starts, because events are dispatched during it.
    // The tag was read first and decides what this click does.
    setButton({.caption = m_button.caption, .tag = tag, .visible = m_button.visible, .enabled = false});
    switch (tag) {
    case TagRetry:
        m_view.setMessage(QString(), UpdateColour::Black);
        CheckForUpdates();
        // After a retry the button is in this state only if a new list is ready and has not been
        // run, so one click both checks and installs. In automatic mode the check has already run
        // the update, and the changed button prevents a second run.
        if (m_button.tag == TagStartUpdate && m_button.visible && m_button.enabled)
            ExecuteUpdate();
        break;
    case TagStartMainProgram:
        StartMainProgram(m_context);
        if (closeWindow)
            closeWindow();
        break;
    default:
        ExecuteUpdate();
        break;
    }
}

// The flag is set before the requests are aborted, so code that resumes after an abort finds the
// update cancelled. False means that work is still unwinding on the stack and the window has to
// stay until it is done.
bool UpdateSession::requestClose()
{
    netState().UpdateCancelled = true;
    AbortAllHttp();
    return !isBusy();
}

} // namespace ovrs
