#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The built program OV3base started as a process from a program folder, on the offscreen platform, its
// standard error read as it comes.
class ProgramProcess
{
public:
    // The line the program writes to standard error once its main window is up.
    static QString runningLine() { return QStringLiteral("OV3base: running"); }

    // Guards against a hang only; a healthy start takes about a second.
    static constexpr int HangGuardMs = 30000;

    explicit ProgramProcess(const QString &folder, const QStringList &arguments = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    // Waits until the main window is up; false when the program ended instead.
    bool waitRunning();
    // Sends the signal and waits for the end.
    bool terminate(int signal);
    bool waitFinished();
    // The exit code of a normal exit, -1 after a crash or a kill.
    int exitCode() const;
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QString stderrText();

private:
    QProcess m_process;
    QByteArray m_stderr;
};
