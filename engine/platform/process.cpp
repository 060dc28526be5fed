#include "engine/platform/process.h"

#include "engine/platform/idle.h"
#include "engine/text/text.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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
        return process.startDetached() ? 0 : notStarted;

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

int ShellRun(const QString &file, const QStringList &arguments, bool show, bool wait)
{
    return ShellRun(ShellRunRequest{.file = file, .arguments = arguments, .show = show, .wait = wait});
}

int ShellRun(const QString &file, const QString &parameters, bool show, bool wait)
{
    return ShellRun(file, QProcess::splitCommand(parameters), show, wait);
}
