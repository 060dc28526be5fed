/*
 * Starts the built program and follows its life through QProcess without needing an event loop:
 * the waiting calls do the reading and notice the end. The constructor does not wait, so a program
 * that fails to start shows up in waitRunning.
 */
#include "support/programprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <signal.h>

ProgramProcess::ProgramProcess(const QString &folder, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(env);
    // waitForReadyRead watches the current read channel only, so this lets waitRunning wake on
    // standard error.
    m_process.setReadChannel(QProcess::StandardError);
    m_process.setProgram(QDir(folder).filePath(QStringLiteral("OV3base")));
    m_process.setArguments(arguments);
    m_process.start();
}

ProgramProcess::~ProgramProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool ProgramProcess::waitRunning()
{
    QElapsedTimer clock;
    clock.start();
    while (!stderrText().contains(runningLine())) {
        if (m_process.state() == QProcess::NotRunning || clock.elapsed() > HangGuardMs)
            return false;
        // Short waits let the loop notice an exit or the time limit even when nothing is written.
        m_process.waitForReadyRead(100);
    }
    return m_process.state() == QProcess::Running;
}

bool ProgramProcess::terminate(int signal)
{
    // An ended process has no id: a signal to id 0 would reach this whole process group.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(static_cast<pid_t>(m_process.processId()), signal);
    return m_process.waitForFinished(HangGuardMs);
}

// QProcess also returns false here when it already knows that the process has ended.
bool ProgramProcess::waitFinished()
{
    return m_process.waitForFinished(HangGuardMs);
}

// Valid only once the process has ended.
int ProgramProcess::exitCode() const
{
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

// Each read removes the bytes from QProcess, so they are collected raw and decoded as a whole; a
// UTF-8 character split between two reads stays intact.
QString ProgramProcess::stderrText()
{
    m_stderr += m_process.readAllStandardError();
    return QString::fromUtf8(m_stderr);
}
