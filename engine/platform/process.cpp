#include "engine/platform/process.h"

#include "engine/platform/idle.h"
#include "engine/text/text.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <linux/close_range.h>
#include <unistd.h>

namespace {

constexpr int notStarted = 65535;
// How long a program whose wait was given up has to end after SIGTERM before it is killed.
constexpr int giveUpGraceMs = 3000;

bool isProgram(const QString &file)
{
    const QFileInfo info(file);
    if (info.isFile())
        return info.isExecutable();
    // A bare name is looked up on the search path.
    return !file.contains(u'/') && !QStandardPaths::findExecutable(file).isEmpty();
}

} // namespace

int ShellRun(const ShellRunRequest &request)
{
    if (TrimAll(request.file).isEmpty())
        return notStarted;
    QString program = request.file;
    QStringList programArguments = request.arguments;
    if (!isProgram(request.file)) {
        if (!QFileInfo::exists(request.file) && !request.file.contains(QStringLiteral("://")))
            return notStarted;
        // Documents, folders and addresses open with the desktop's choice of program.
        program = QStringLiteral("xdg-open");
        programArguments = QStringList{request.file} + request.arguments;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(programArguments);
    if (!request.workingFolder.isEmpty())
        process.setWorkingDirectory(request.workingFolder);
    if (!request.wait)
        return StartDetached(process) ? 0 : notStarted;

    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return notStarted;
    while (!process.waitForFinished(100)) {
        runIdle();
        if (request.giveUp && request.giveUp()) {
            process.terminate();
            if (!process.waitForFinished(giveUpGraceMs))
                process.kill();
            process.waitForFinished(-1);
            return notStarted;
        }
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : notStarted;
}

bool StartDetached(QProcess &process, qint64 *processId)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Nor does it keep any other descriptor: the reader of a pipe handed to this process would wait for its
    // end as long as the other program runs. Close-on-exec keeps every descriptor out of the programs this
    // process starts and leaves it open here.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    return process.startDetached(processId);
}

int ShellRun(const QString &file, const QStringList &arguments, bool show, bool wait)
{
    return ShellRun(ShellRunRequest{.file = file, .arguments = arguments, .show = show, .wait = wait});
}

int ShellRun(const QString &file, const QString &parameters, bool show, bool wait)
{
    return ShellRun(file, QProcess::splitCommand(parameters), show, wait);
}
