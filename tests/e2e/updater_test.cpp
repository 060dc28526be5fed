// The real ovrs and the real OV3base started as processes from a copy of the built program folder, with a
// loopback HTTPS update server whose authority the programs trust through ORVINTA_EXTRA_CA_FILE.
#include "engine/platform/inifile.h"
#include "engine/platform/singleinstance.h"
#include "engine/platform/updaterargs.h"
#include "support/updaterfixtures.h"
#include "updater/processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int HangGuardMs = 30000;

// Shared by the main program and the updater. The offscreen platform lets them run without a
// display, and the proxy variables are removed so that requests reach the loopback server
// directly.
QProcessEnvironment programEnvironment(const QString &caFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVINTA_EXTRA_CA_FILE"), caFile);
    for (const char *proxy :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        environment.remove(QString::fromLatin1(proxy));
    return environment;
}

// The processes running program (found through /proc), with their arguments.
QList<QPair<qint64, QStringList>> processesOf(const QString &program)
{
    QList<QPair<qint64, QStringList>> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        // Entries of /proc that are not processes, such as "self", fail the conversion and are
        // skipped.
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || !ovrs::IsProcessOfProgram(pid, program))
            continue;
        QStringList arguments;
        // The kernel ends each argument with a NUL. Only the last one is cut, so that split adds
        // no false entry while a real empty argument survives: "OV3base\0\0" becomes "OV3base\0"
        // and splits into "OV3base" and "".
        QByteArray line = readTestFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (line.endsWith('\0'))
            line.chop(1);
        for (const QByteArray &argument : line.split('\0'))
            arguments.append(QString::fromLocal8Bit(argument));
        found.append({pid, arguments});
    }
    return found;
}

// Waits for a copy of program to run (other than the one given) and gives its pid and arguments.
bool waitForRestart(const QString &program, qint64 old, QPair<qint64, QStringList> &restarted)
{
    // Looks again every 50 ms, since the new process may appear only after the updater has ended.
    // The result is written only on success and keeps its former content after a timeout.
    QDeadlineTimer deadline(HangGuardMs);
    while (!deadline.hasExpired()) {
        for (const auto &process : processesOf(program)) {
            if (process.first != old) {
                restarted = process;
                return true;
            }
        }
        QThread::msleep(50);
    }
    return false;
}

// The restarted program is not a child of this test, so QProcess cannot wait for it and /proc is
// polled instead. Pid and program are checked together, so a pid reused by another program does
// not prolong the wait. When the time runs out it returns without reporting it.
void endProcess(const QString &program, qint64 pid)
{
    ovrs::SignalProgramProcess(pid, program, SIGTERM);
    QDeadlineTimer deadline(HangGuardMs);
    while (ovrs::IsProcessOfProgram(pid, program) && !deadline.hasExpired())
        QThread::msleep(50);
}

// One run of the updater: the constructor starts it without waiting, and finished() has to succeed
// before exitCode() means anything, because a QProcess that has not ended also reports a normal
// exit with 0.
class Updater
{
public:
    Updater(const TestProgramFolder &folder, const QString &caFile, const QStringList &arguments)
    {
        m_process.setProcessEnvironment(programEnvironment(caFile));
        m_process.setWorkingDirectory(folder.path());
        m_process.start(folder.file(UpdaterFileName), arguments);
    }
    // Reached as well when a fatal assertion leaves the test early, so no updater outlives its
    // test and keeps working in the folder.
    ~Updater()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Call it once per run: waitForFinished also returns false for a process already known to have
    // finished.
    bool finished() { return m_process.waitForFinished(HangGuardMs); }
    int exitCode() const
    {
        // A crash or a kill gives -1, which no normal exit can produce, as exit codes lie between
        // 0 and 255.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Reading empties the buffer, so a second call returns only what arrived since the first.
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

class UpdaterEndToEnd : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on both
    // programs being in the folder.
    void SetUp() override
    {
        ASSERT_TRUE(bed.ok());
        ASSERT_TRUE(bed.folder().copyProgram());
        ASSERT_TRUE(QFile::exists(mainProgram()));
        ASSERT_TRUE(QFile::exists(bed.folder().file(UpdaterFileName)));
    }
    QString mainProgram() const { return bed.folder().file(QStringLiteral("OV3base")); }
    QString caFile() const { return bed.certificates().caFile(); }
    // The tests vary only the mode, the process id and the extra argument; the main program's own
    // command line is always its bare path.
    QStringList arguments(int mode, qint64 pid, const QString &extra) const
    {
        return UpdaterArguments({.mode = mode,
                                 .processId = pid,
                                 .mainArguments = {mainProgram()},
                                 .programWord = QStringLiteral("ov3base"),
                                 .extraArgument = extra});
    }

    UpdaterTestBed bed;
};

} // namespace

TEST_F(UpdaterEndToEnd, AutomaticModeClosesTheHiddenProgramReplacesItAndStartsItAgain)
{
    // Has to be stored before the program starts, since the test needs it to come up hidden.
    ASSERT_TRUE(bed.folder().exec(bed.folder().baseDb(), QStringLiteral("update base set ismini=1")));
    // Bytes after the end of an executable are ignored by the loader, so the new program still
    // runs while its content differs from the old one.
    const QByteArray newProgram = readTestFile(mainProgram()) + QByteArray("\n#build 3040\n");
    bed.publish({{.ver = "3040",
                  .title = "3.4.0",
                  .files = {{.url = bed.url("/files/OV3base"),
                             .name = "OV3base",
                             .type = "main",
                             .umod = "1",
                             .bytes = newProgram}}}});

    QProcess main;
    main.setProcessEnvironment(programEnvironment(caFile()));
    main.setWorkingDirectory(bed.folder().path());
    main.start(mainProgram());
    ASSERT_TRUE(main.waitForStarted(HangGuardMs));
    QByteArray mainErrors;
    QDeadlineTimer running(HangGuardMs);
    // The text may arrive in pieces, so the output is collected and searched as a whole. The loop
    // also ends at the time limit or when the program dies, and the assertion below then prints
    // what was collected.
    while (!mainErrors.contains("OV3base: running") && !running.hasExpired() &&
           main.state() == QProcess::Running) {
        main.waitForReadyRead(100);
        mainErrors += main.readAllStandardError();
    }
    ASSERT_TRUE(mainErrors.contains("OV3base: running")) << mainErrors.constData();

    Updater updater(bed.folder(), caFile(), arguments(1, main.processId(), QStringLiteral("/auto")));
    ASSERT_TRUE(updater.finished());
    EXPECT_EQ(updater.exitCode(), 0) << qPrintable(updater.errors());
    // The hidden program was asked to end and ended cleanly.
    ASSERT_TRUE(main.waitForFinished(HangGuardMs));
    // A process killed by a signal would be reported as CrashExit, so a normal exit with 0 shows
    // that the program left through its own shutdown.
    EXPECT_EQ(main.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(main.exitCode(), 0);

    EXPECT_EQ(readTestFile(mainProgram()), newProgram);
    // The replacement needs its execute permission, or the restart checked below could not work.
    EXPECT_TRUE(QFileInfo(mainProgram()).isExecutable());
    EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QStringLiteral("3040"));

    QPair<qint64, QStringList> restarted;
    // The old process was reaped by waitForFinished above, so a process found now is the restarted
    // one.
    ASSERT_TRUE(waitForRestart(mainProgram(), main.processId(), restarted));
    EXPECT_TRUE(restarted.second.contains(QStringLiteral("/auto")))
        << qPrintable(restarted.second.join(u' '));
    endProcess(mainProgram(), restarted.first);
}

TEST_F(UpdaterEndToEnd, RestartModeStartsTheProgramOnceItsProcessHasEnded)
{
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished());
    Updater updater(bed.folder(), caFile(), arguments(0, ended.processId(), QString()));
    ASSERT_TRUE(updater.finished());
    EXPECT_EQ(updater.exitCode(), 0);
    QPair<qint64, QStringList> started;
    // No process in /proc has the id 0, so nothing is excluded and the first process of the
    // program counts.
    ASSERT_TRUE(waitForRestart(mainProgram(), 0, started));
    // An empty extra argument must be left out and not handed on as "", which processesOf would
    // show as a second entry.
    EXPECT_EQ(started.second.size(), 1) << qPrintable(started.second.join(u' ')); // no extra argument
    endProcess(mainProgram(), started.first);
}

// Each case sits in a block of its own, so its updater is gone before the next one starts in the
// same folder. The expected exit codes are 0 for an unknown mode or a failed automatic update, 1
// for a lock already held and 2 for a malformed command line.
TEST_F(UpdaterEndToEnd, OtherModesAndBadCommandLinesEndAtOnce)
{
    {
        Updater unknownMode(bed.folder(), caFile(), arguments(7, 0, QString()));
        ASSERT_TRUE(unknownMode.finished());
        EXPECT_EQ(unknownMode.exitCode(), 0);
    }
    {
        Updater notANumber(bed.folder(), caFile(), {"x1", "5", "\"/x\"", "ov3base", ""});
        ASSERT_TRUE(notANumber.finished());
        EXPECT_EQ(notANumber.exitCode(), 2);
        EXPECT_TRUE(notANumber.errors().contains(QStringLiteral("x1")));
    }
    {
        // A second updater in the same folder.
        SingleInstanceLock other;
        // The test itself holds the lock the updater wants. The block ends the lock's life before
        // the last case, whose updater has to get past it to exit with 0.
        ASSERT_EQ(other.acquire(bed.folder().file(QStringLiteral("ovrs.lock"))),
                  SingleInstanceLock::Result::Acquired);
        Updater second(bed.folder(), caFile(), arguments(1, 0, QString()));
        ASSERT_TRUE(second.finished());
        EXPECT_EQ(second.exitCode(), 1);
    }
    {
        // No list on the server: the automatic update ends with its message and starts nothing.
        Updater nothing(bed.folder(), caFile(), arguments(1, 0, QStringLiteral("/auto")));
        ASSERT_TRUE(nothing.finished());
        EXPECT_EQ(nothing.exitCode(), 0);
        EXPECT_TRUE(nothing.errors().contains(QStringLiteral("获取更新信息失败")));
    }
    // One check covers all the cases above: none of them may have started the main program.
    EXPECT_TRUE(processesOf(mainProgram()).isEmpty());
}

// Someone else's link at the updater's lock name, whether it leads to a file or nowhere yet, stops the
// updater before it does anything: nothing is made, locked or changed where the link leads, and the link
// stays.
TEST_F(UpdaterEndToEnd, ALinkAtItsLockNameStopsItAndChangesNothingElsewhere)
{
    QTemporaryDir outside;
    const QString lock = bed.folder().file(QStringLiteral("ovrs.lock"));
    const QString existing = outside.filePath(QStringLiteral("someone-elses"));
    ASSERT_TRUE(writeTestFile(existing, "not the updater's"));
    ASSERT_TRUE(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // Never created, so the second round works with a dangling link.
    const QString nowhere = outside.filePath(QStringLiteral("nowhere"));
    for (const QString &target : {existing, nowhere}) {
        ASSERT_TRUE(QFile::link(target, lock));
        // Taken for the missing target too: an updater that opened its lock through the link could
        // create that file, and the two states would then differ.
        const FileState before = FileState::of(target);
        Updater updater(bed.folder(), caFile(), arguments(1, 0, QString()));
        ASSERT_TRUE(updater.finished());
        // A lock held by another updater gives the same exit code, so the message is what shows
        // that the link was the cause.
        EXPECT_EQ(updater.exitCode(), 1);
        EXPECT_TRUE(updater.errors().contains(QStringLiteral("\"ovrs.lock\"是链接或特殊文件")))
            << qPrintable(updater.errors());
        EXPECT_EQ(FileState::of(target), before) << qPrintable(target);
        // symLinkTarget is empty for anything but a link, so this also fails if the link was
        // replaced by a plain file.
        EXPECT_EQ(QFileInfo(lock).symLinkTarget(), target);
        // Removes the link and not its target. Without this the second round could not make its
        // link, as QFile::link does not overwrite an existing name.
        ASSERT_TRUE(QFile::remove(lock));
    }
    EXPECT_TRUE(processesOf(mainProgram()).isEmpty());
}
