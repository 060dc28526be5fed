/*
 * Finds out through /proc whether a process lives and which executable it runs, and signals it
 * only after both checks. The second half starts programs and waits without freezing the event
 * loop; both of those stop waiting once the shared UpdateCancelled flag is set.
 */
#include "updater/processes.h"

#include "engine/platform/idle.h"
#include "engine/platform/process.h"
#include "updater/netstate.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ovrs {

namespace {

QByteArray procPath(qint64 processId, const char *entry)
{
    return "/proc/" + QByteArray::number(processId) + '/' + entry;
}

// The state letter of /proc/<pid>/stat (after the name in parentheses, which may itself hold blanks and
// parentheses); 0 when it cannot be read.
char processState(qint64 processId)
{
    QFile stat(QString::fromLatin1(procPath(processId, "stat")));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The last parenthesis counts because the name may contain some: in "42 (a) b) S 1" the state
    // S stands two characters after the final one.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    // An inode number is unique only within its device, so both must agree.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process's executable is mainProgram: the same file, or the file that had its name before it was
// replaced ("<path> (deleted)" in the link).
bool runsProgram(qint64 processId, const QString &mainProgram)
{
    const QByteArray exe = procPath(processId, "exe");
    struct stat running
    {
    };
    // Follows the exe link to the file being executed, which works even after that file lost its
    // name on disk.
    if (::stat(exe.constData(), &running) != 0)
        return false;
    struct stat program
    {
    };
    const QString canonical = QFileInfo(mainProgram).canonicalFilePath();
    if (!canonical.isEmpty() && ::stat(QFile::encodeName(canonical).constData(), &program) == 0 &&
        sameFile(running, program))
        return true;
    const QString link = QFile::symLinkTarget(QString::fromLatin1(exe));
    static const QString deleted = QStringLiteral(" (deleted)");
    if (!link.endsWith(deleted))
        return false;
    const QString folder = QFileInfo(mainProgram).absoluteDir().canonicalPath();
    const QString name = QFileInfo(mainProgram).fileName();
    // The kernel's link holds a resolved path, so the folder is made canonical before comparing.
    // "/opt/ov/OV3base (deleted)" loses its last ten characters and must then equal folder, slash
    // and file name.
    return !folder.isEmpty() && link.chopped(deleted.size()) == folder + u'/' + name;
}

int openProcess(qint64 processId)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(processId), 0));
#else
    Q_UNUSED(processId);
    // Gives the same error as a kernel without the call, so SignalProgramProcess needs one test
    // for both cases.
    errno = ENOSYS;
    return -1;
#endif
}

bool signalHeld(int processFd, qint64 processId, int signal)
{
#ifdef SYS_pidfd_send_signal
    if (processFd >= 0)
        return ::syscall(SYS_pidfd_send_signal, processFd, signal, nullptr, 0) == 0;
#endif
    Q_UNUSED(processFd);
    return ::kill(pid_t(processId), signal) == 0;
}

} // namespace

bool ProcessExists(qint64 processId)
{
    // Zero and negative ids would address process groups in kill, and an id above the range of
    // pid_t would turn into another number in the casts.
    if (processId <= 1 || processId > std::numeric_limits<pid_t>::max())
        return false;
    const char state = processState(processId);
    return state != 0 && state != 'Z' && state != 'X';
}

bool IsProcessOfProgram(qint64 processId, const QString &mainProgram)
{
    return ProcessExists(processId) && runsProgram(processId, mainProgram);
}

bool SignalProgramProcess(qint64 processId, const QString &mainProgram, int signal)
{
    if (!ProcessExists(processId))
        return false;
    const int processFd = openProcess(processId);
    // ENOSYS alone lets the work go on without a descriptor, by plain process id. Another error,
    // such as a process that has just ended, means there is nothing to signal.
    if (processFd < 0 && errno != ENOSYS)
        return false;
    // The program is checked after the descriptor was opened. In the other order the id could pass
    // to a new process between check and opening, and the descriptor would hold the wrong one.
    const bool sent = IsProcessOfProgram(processId, mainProgram) && signalHeld(processFd, processId, signal);
    if (processFd >= 0)
        ::close(processFd);
    return sent;
}

int ShellExecuteWait(const QString &file, const QStringList &arguments, const QString &workingFolder,
                     bool show, bool wait)
{
    return ShellRun(ShellRunRequest{.file = file,
                                    .arguments = arguments,
                                    .show = show,
                                    .wait = wait,
                                    .workingFolder = workingFolder,
                                    .giveUp = [] { return netState().UpdateCancelled; }});
}

void WaitPumping(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired() && !netState().UpdateCancelled) {
        runIdle();
        // Sleeps in slices of 1 to 10 ms, so events and a cancelled update are noticed soon; with
        // 3 ms left it sleeps 3.
        QThread::msleep(qMin<qint64>(10, qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace ovrs
