// The program OV3base started as a process from copies of the built program folder, on the offscreen
// platform.
#include "support/programfolder.h"
#include "support/programprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <signal.h>
#include <unistd.h>

namespace {
using Program = ProgramProcess;
constexpr int HangGuardMs = ProgramProcess::HangGuardMs;
const QString RunningLine = ProgramProcess::runningLine();

// Another process's hold on a database: an exclusive transaction that blocks every reader.
class ExclusiveHold
{
public:
    explicit ExclusiveHold(const QString &dbFile)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hold"));
        db.setDatabaseName(dbFile);
        m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~ExclusiveHold()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("hold"), false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hold"));
    }
    bool held() const { return m_held; }

private:
    bool m_held = false;
};
} // namespace

TEST(Startup, OneCopyPerProgramFolder)
{
    TestProgramFolder first;
    TestProgramFolder second;
    ASSERT_TRUE(first.copyProgram() && second.copyProgram());
    // Without a system tray, a program set to start minimised shows its window minimised and runs.
    ASSERT_TRUE(second.exec(second.baseDb(), QStringLiteral("update base set ismini=1")));

    Program running(first.path());
    ASSERT_TRUE(running.waitRunning()) << qPrintable(running.stderrText());

    Program again(first.path());
    Program elsewhere(second.path());
    ASSERT_TRUE(again.waitFinished());
    EXPECT_NE(again.exitCode(), 0);
    EXPECT_TRUE(
        again.stderrText().contains(QStringLiteral("程序不能重复执行，请复制程序文件夹到他处另行执行")))
        << qPrintable(again.stderrText());
    ASSERT_TRUE(elsewhere.waitRunning()) << qPrintable(elsewhere.stderrText());

    ASSERT_TRUE(running.terminate(SIGTERM));
    EXPECT_EQ(running.exitCode(), 0);
    ASSERT_TRUE(elsewhere.terminate(SIGINT));
    EXPECT_EQ(elsewhere.exitCode(), 0);
}

// A termination signal while the start window stands ends the program there: no main window comes up.
TEST(Startup, ATerminationSignalDuringStartUpEndsIt)
{
    TestProgramFolder folder;
    ASSERT_TRUE(folder.copyProgram());
    Program starting(folder.path());
    QThread::msleep(200); // within the start window's half second
    ASSERT_TRUE(starting.terminate(SIGTERM)) << "the program must not run on";
    EXPECT_FALSE(starting.stderrText().contains(RunningLine)) << qPrintable(starting.stderrText());
    EXPECT_EQ(starting.exitCode(), 0);
}

// Standard error may be a pipe nobody reads any more (the updater that started the program has ended): the
// program's log lines there fail quietly and it runs on.
TEST(Startup, RunsOnWhenItsStandardErrorIsABrokenPipe)
{
    TestProgramFolder folder;
    ASSERT_TRUE(folder.copyProgram());
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setChildProcessModifier([writeEnd = ends[1]] { ::dup2(writeEnd, STDERR_FILENO); });
    program.start(folder.file(QStringLiteral("OV3base")), {});
    ::close(ends[1]);
    ASSERT_TRUE(program.waitForStarted());
    // Long enough for the start window's half second and the main window's first lines.
    ASSERT_FALSE(program.waitForFinished(2500)) << "ended by signal " << program.exitCode();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(HangGuardMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

TEST(Startup, RefusesABrokenProgramFolder)
{
    struct Case
    {
        const char *name;
        std::function<bool(const TestProgramFolder &)> spoil;
        QString text;
    };
    const Case cases[] = {
        {"ov.sdb of 999 bytes",
         [](const TestProgramFolder &f) { return writeTestFile(f.baseDb(), QByteArray(999, 'x')); },
         QStringLiteral("\"ov.sdb\"文件丢失或无效")},
        {"ov.sdb of 1000 bytes that is no database",
         [](const TestProgramFolder &f) { return writeTestFile(f.baseDb(), QByteArray(1000, 'x')); },
         QStringLiteral("数据库连接失败，无法启动")},
        {"ov.sdb of 4096 bytes that is no database",
         [](const TestProgramFolder &f) { return writeTestFile(f.baseDb(), QByteArray(4096, 'x')); },
         QStringLiteral("数据库连接失败，无法启动")},
        {"no data.sdb", [](const TestProgramFolder &f) { return QFile::remove(f.dataDb()); },
         QStringLiteral("\"data.sdb\"文件丢失或无效")},
        {"data.sdb that is no database",
         [](const TestProgramFolder &f) { return writeTestFile(f.dataDb(), QByteArray(4096, 'x')); },
         QStringLiteral("无法连接文章数据库！")},
        {"no ovmain.sql", [](const TestProgramFolder &f) { return QFile::remove(f.schemaScript()); },
         QStringLiteral("\"ovmain.sql\"文件丢失")},
        {"no settings row",
         [](const TestProgramFolder &f) { return f.exec(f.baseDb(), QStringLiteral("delete from base")); },
         QStringLiteral("数据库损坏，无法运行软件")},
    };
    TestProgramFolder lockedFolder;
    ASSERT_TRUE(lockedFolder.copyProgram());
    ExclusiveHold hold(lockedFolder.baseDb());
    ASSERT_TRUE(hold.held());
    Program locked(lockedFolder.path());

    // Each copy waits out its own pauses; they run side by side.
    std::vector<std::unique_ptr<TestProgramFolder>> folders;
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case &c : cases) {
        folders.push_back(std::make_unique<TestProgramFolder>());
        ASSERT_TRUE(folders.back()->copyProgram() && c.spoil(*folders.back())) << c.name;
        programs.push_back(std::make_unique<Program>(folders.back()->path()));
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        ASSERT_TRUE(programs[i]->waitFinished()) << cases[i].name;
        EXPECT_NE(programs[i]->exitCode(), 0) << cases[i].name;
        EXPECT_TRUE(programs[i]->stderrText().contains(cases[i].text))
            << cases[i].name << ": " << qPrintable(programs[i]->stderrText());
        EXPECT_FALSE(programs[i]->stderrText().contains(RunningLine)) << cases[i].name; // no window shown
    }
    // A database another process keeps locked is refused once the busy wait is over, without hanging.
    ASSERT_TRUE(locked.waitFinished());
    EXPECT_NE(locked.exitCode(), 0);
    EXPECT_TRUE(locked.stderrText().contains(QStringLiteral("数据库连接失败，无法启动")))
        << qPrintable(locked.stderrText());
}

TEST(Startup, UpgradesAnOlderSettingsDatabaseOrLeavesItAlone)
{
    TestProgramFolder upgraded(TestProgramFolder::OldVersion);
    TestProgramFolder failing(TestProgramFolder::OldVersion);
    ASSERT_TRUE(upgraded.copyProgram() && failing.copyProgram());
    ASSERT_TRUE(
        writeTestFile(failing.schemaScript(), "CREATE TABLE base (id INTEGER PRIMARY KEY);\nNOT SQL;"));
    QFile original(failing.baseDb());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    Program good(upgraded.path());
    Program bad(failing.path());
    ASSERT_TRUE(bad.waitFinished());
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_TRUE(
        bad.stderrText().contains(QStringLiteral("升级数据失败，请恢复数据库文件ov.sdb的备份重新运行")))
        << qPrintable(bad.stderrText());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);

    ASSERT_TRUE(good.waitRunning()) << qPrintable(good.stderrText());
    ASSERT_TRUE(good.terminate(SIGTERM));
    EXPECT_EQ(good.exitCode(), 0);
    EXPECT_EQ(upgraded.value(upgraded.baseDb(), QStringLiteral("select softver from base")).toString(),
              QStringLiteral("3.0.13"));
}

// The databases hold login cookies and sealed passwords: the program folder the build makes has them for
// their owner only, and a start on files others may read makes them so (their journal files follow).
TEST(Startup, TheDatabasesAreTheirOwnersOnly)
{
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    for (const char *name : {"ov.sdb", "data.sdb"})
        EXPECT_EQ(QFile::permissions(QStringLiteral(OV_DIST_DIR "/") + QLatin1String(name)) & others,
                  QFile::Permissions())
            << name;

    TestProgramFolder fresh;
    TestProgramFolder shared;
    ASSERT_TRUE(fresh.copyProgram() && shared.copyProgram());
    const auto openToAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(shared.baseDb(), openToAll));
    ASSERT_TRUE(QFile::setPermissions(shared.dataDb(), openToAll | QFile::WriteOther));

    for (const TestProgramFolder *folder : {&fresh, &shared}) {
        Program program(folder->path());
        ASSERT_TRUE(program.waitRunning()) << qPrintable(program.stderrText());
        for (const QString &file : QDir(folder->path()).entryList({"*.sdb", "*.sdb-wal", "*.sdb-shm"}))
            EXPECT_EQ(QFile::permissions(folder->file(file)) & others, QFile::Permissions())
                << qPrintable(folder->file(file));
        ASSERT_TRUE(program.terminate(SIGTERM));
    }
}

// Links in the program folder may lead anywhere: at the lock file's name the program refuses to start and
// makes nothing where the link leads; at a journal's or the shared memory's name, the files they lead to keep
// their content and their mode (the database layer refuses to open such a database, so that start may end
// too).
TEST(Startup, LinksInTheProgramFolderChangeNothingOutsideIt)
{
    QTemporaryDir outside;
    TestProgramFolder lockLinked;
    TestProgramFolder journalsLinked;
    ASSERT_TRUE(lockLinked.copyProgram() && journalsLinked.copyProgram());
    const QString nowhere = outside.filePath(QStringLiteral("nowhere.lock"));
    ASSERT_TRUE(QFile::link(nowhere, lockLinked.file(QStringLiteral("OV3base.lock"))));
    QMap<QString, FileState> before;
    for (const char *name : {"data.sdb-journal", "ov.sdb-shm", "data.sdb-shm"}) {
        const QString target = outside.filePath(QLatin1String(name));
        ASSERT_TRUE(writeTestFile(target, QByteArray("someone else's ") + name));
        ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                      QFile::ReadOther));
        ASSERT_TRUE(QFile::link(target, journalsLinked.file(QLatin1String(name))));
        before.insert(target, FileState::of(target));
    }

    Program refused(lockLinked.path());
    Program journals(journalsLinked.path());
    ASSERT_TRUE(refused.waitFinished());
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_TRUE(refused.stderrText().contains(QStringLiteral("\"OV3base.lock\"是链接或特殊文件")))
        << qPrintable(refused.stderrText());
    EXPECT_FALSE(FileState::of(nowhere).exists);
    EXPECT_TRUE(QFileInfo(lockLinked.file(QStringLiteral("OV3base.lock"))).isSymLink());

    if (journals.waitRunning())
        ASSERT_TRUE(journals.terminate(SIGTERM));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(FileState::of(it.key()), it.value()) << qPrintable(it.key());
}
