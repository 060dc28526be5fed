#include "engine/platform/process.h"

#include "engine/platform/idle.h"
#include "engine/text/text.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int notStarted = 65535;

bool isProgram(const QString &file)
{
    const QFileInfo info(file);
    if (info.isFile())
        return info.isExecutable();
    // A bare name is looked up on the search path.
    return !file.contains(u'/') && !QStandardPaths::findExecutable(file).isEmpty();
}

} // namespace

int ShellRun(const QString &file, const QStringList &arguments, bool show, bool wait)
{
    Q_UNUSED(show);
    if (TrimAll(file).isEmpty())
        return notStarted;
    QString program = file;
    QStringList programArguments = arguments;
    if (!isProgram(file)) {
        if (!QFileInfo::exists(file) && !file.contains(QStringLiteral("://")))
            return notStarted;
        // Documents, folders and addresses open with the desktop's choice of program.
        program = QStringLiteral("xdg-open");
        programArguments = QStringList{file} + arguments;
    }
    if (!wait)
        return QProcess::startDetached(program, programArguments) ? 0 : notStarted;

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, programArguments);
    if (!process.waitForStarted(-1))
        return notStarted;
    while (!process.waitForFinished(100))
        runIdle();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : notStarted;
}

int ShellRun(const QString &file, const QString &parameters, bool show, bool wait)
{
    return ShellRun(file, QProcess::splitCommand(parameters), show, wait);
}
