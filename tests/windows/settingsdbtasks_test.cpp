// Backup, restore and both imports of the settings database, without the window: real program folders, real
// SQLite files, the previous generation's stand-in made from a fixture script.
#include "engine/data/dbcopy.h"
#include "engine/data/dbschema.h"
#include "engine/data/grouptree.h"
#include "engine/data/legacysource.h"
#include "engine/data/lockpassword.h"
#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"
#include "run/consoleservice.h"
#include "support/legacyreader.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "windows/admin/settingsdbtasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A file that cannot be opened gives the same empty array as an empty one, so a comparison of two
// reads proves something only where the file is known to exist.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// OV_FIXTURES_DIR is a string literal, joined to the slash at compile time. An unreadable fixture
// comes back as an empty script and fails only where its tables are missed.
QString fixtureText(const char *name)
{
    return QString::fromUtf8(readBytes(QStringLiteral(OV_FIXTURES_DIR "/") + QLatin1String(name)));
}

// Runs SQL on a database file of its own (made when missing).
bool execOn(const QString &path, const QString &script)
{
    // The lambda's result is that of the script, so a failing statement reaches the caller's
    // EXPECT_TRUE or ASSERT_TRUE.
    return withPrivateConnection(path, [&](QSqlDatabase &db) { return ExecSqlScript(db, script); });
}

// Notes the calls in the order they come, so that a test can compare the whole list: a finished
// task must give exactly the expected sequence, and an empty list shows that a refused one never
// restarted the console's work. reloadPendingRows, recplansel and applyDataFont leave no trace
// here.
class RecordingConsole : public ConsoleService
{
public:
    void closePendingRows() override { calls.append(QStringLiteral("close")); }
    void reopenPendingRows() override { calls.append(QStringLiteral("reopen")); }
    bool reloadPendingRows(const QString &) override { return true; }
    void CT_work_init() override { calls.append(QStringLiteral("CT_work_init")); }
    // A call with false is noted as an empty string, which still makes the list differ from the
    // expected one.
    void init_work(bool rec) override { calls.append(rec ? QStringLiteral("init_work(true)") : QString()); }
    QString recplansel() const override { return QString(); }
    void refillPlanTree() override { calls.append(QStringLiteral("refill")); }
    void applyDataFont() override {}
    QStringList calls;
};

// GoogleTest builds this object anew for each test, so each starts with a program folder, a folder
// for the user's files and empty records of its own. What SettingsDbTasks reports is gathered in
// two ways: message boxes through the prompts, and status, title and panel through the callbacks
// set in SetUp.
class SettingsDbTasksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on paths of a
        // folder that could not be made.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        // The key folder lies outside the program folder, so keys made during a test are not among
        // the files the tests compare there.
        SecretStore::setKeyFolder(elsewhere.filePath(QStringLiteral("keys")));
        tasks.status = [this](const QString &text) { statuses.append(text); };
        tasks.title = [this](const QString &text) { titles.append(text); };
        tasks.statusPanel = [this](bool shown) { panel.append(shown); };
    }
    // The key folder is static state that outlives the fixture, while the folder it points into is
    // deleted with it.
    void TearDown() override { SecretStore::setKeyFolder(QString()); }

    QString other(const QString &name) const { return elsewhere.filePath(name); }
    // Asks by the path of the settings file, not through DM's connection. Several tests rely on a
    // failed query, such as one on a missing table, giving an invalid value.
    QVariant live(const QString &sql) const { return folder.value(folder.baseDb(), sql); }
    bool changeLive(const QString &sql) const
    {
        QSqlQuery query(DM->FConnbase());
        return query.exec(sql);
    }
    // The texts stand in the order the boxes were shown. They pile up over a test, so a step that
    // compares the list must clear prompts.boxes first if an earlier step has shown one.
    QStringList boxes() const
    {
        QStringList texts;
        for (const auto &box : prompts.boxes)
            texts.append(box.text);
        return texts;
    }
    // The previous generation's stand-in with the fixture's rows and any further statements.
    QString standIn(const QString &more = QString())
    {
        const QString path = other(QStringLiteral("ov2.sdb"));
        QFile::remove(path);
        EXPECT_TRUE(execOn(path, fixtureText("ov2-standin.sql") + more));
        return path;
    }
    // A copy of the live settings database, made the way a user makes a backup, changed by the statements.
    QString backupFile(const QString &change = QString())
    {
        // The counter gives each backup its own name, backup-1.sdb, backup-2.sdb and so on,
        // because a table of cases holds several of them at once.
        const QString path = other(QStringLiteral("backup-%1.sdb").arg(++m_backups));
        // Calls the copy function itself instead of tasks.backup, so making a test file adds
        // neither a message box nor a console call to what the test compares.
        EXPECT_TRUE(BackupDatabaseTo(DM->FConnbase(), path));
        if (!change.isEmpty()) {
            EXPECT_TRUE(execOn(path, change)) << qPrintable(change);
        }
        return path;
    }

    // Members are built in this order and destroyed in reverse: the two guards come first and go
    // last, after the tasks, the console and the prompts that work on the state they guard.
    RunStateGuard runState;
    ServicesGuard services;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    QTemporaryDir elsewhere;
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE()};
    RecordingPrompts prompts;
    RecordingConsole console;
    // The leading :: is needed because the member named services hides the function of that name
    // inside the class. The console must be declared before this line, since its address is taken
    // here.
    Installed<ConsoleService *> consoleInstalled{::services().consoleService, &console};
    SettingsDbTasks tasks;
    QStringList statuses;
    QStringList titles;
    QList<bool> panel;

private:
    int m_backups = 0;
};
} // namespace

// Builds a list of paths that all lead to files of the program folder, through spellings, symbolic
// links and a hard link, and expects all four tasks to refuse each one with the same box.
// Afterwards the folder must hold what it held, including the absence of names that were not
// there.
TEST_F(SettingsDbTasksTest, NoFileOfTheProgramFolderIsPickedByAnyNameOrLink)
{
    // The settings database runs in WAL mode, as in the program: its -wal and -shm files exist.
    ASSERT_TRUE(DM->switchSettingsToWal());
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('现有', 'cj')")));
    // A path such as sub/../ov.sdb resolves on a Unix system only when sub exists.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("sub"))));
    const QString hardLink = other(QStringLiteral("hard.sdb"));
    // A hard link has no target to resolve, so comparing resolved paths cannot find it; only the
    // identity of the file itself can. link() fails across file systems, so both temporary folders
    // must lie on the same one.
    ASSERT_EQ(::link(QFile::encodeName(folder.dataDb()).constData(), QFile::encodeName(hardLink).constData()),
              0);
    const QString linkedFolder = other(QStringLiteral("linked-folder"));
    ASSERT_TRUE(QFile::link(folder.path(), linkedFolder));
    // This form depends on the working directory, which must stay the same until the tasks have
    // been called.
    const QString relativeFolder = QDir::current().relativeFilePath(folder.path());

    QMap<QString, QByteArray> before; // every file of the folder, by name, as it was
    const QStringList names = ProgramOwnFileNames();
    // A name without a file gets no entry, and the last loop reads that gap as "must still be
    // missing".
    for (const QString &name : names)
        if (QFileInfo::exists(folder.file(name)))
            before.insert(name, readBytes(folder.file(name)));
    // Makes sure the files that matter most were there, since a missing one would only be checked
    // for its absence later.
    for (const char *name : {"ov.sdb", "ov.sdb-wal", "data.sdb", "ovmain.sql", "Orvinta.ini"})
        ASSERT_TRUE(before.contains(QLatin1String(name))) << name;

    QStringList paths{hardLink};
    // folder.path() is joined to the next part without a slash, so it has to end with one; the
    // linked and the relative folder get theirs here.
    for (const QString &name : names) {
        // Existing or not: by its own name, by other spellings of it, through a link to the folder.
        paths << folder.file(name) << folder.path() + QStringLiteral("sub/../") + name
              << folder.path() + QStringLiteral("./") + name << linkedFolder + u'/' + name
              << relativeFolder + u'/' + name;
        // Only files that exist get a link of their own, for example link-ov.sdb in the other
        // folder, whose name no longer equals any of the program's.
        if (before.contains(name)) {
            const QString link = other(QStringLiteral("link-") + name);
            ASSERT_TRUE(QFile::link(folder.file(name), link));
            paths << link;
        }
    }
    for (const QString &path : paths) {
        prompts.boxes.clear();
        EXPECT_FALSE(tasks.backup(path)) << qPrintable(path);
        EXPECT_FALSE(tasks.restore(path)) << qPrintable(path);
        EXPECT_FALSE(tasks.importov3(path)) << qPrintable(path);
        EXPECT_FALSE(tasks.importov2(path)) << qPrintable(path);
        // One box from each of the four calls: QStringList(4, text) is a list of four equal texts.
        EXPECT_EQ(boxes(), QStringList(4, QStringLiteral("不能选择正在使用的配置数据库")))
            << qPrintable(path);
    }
    // The -wal file is compared byte by byte like the others, so a refused task must not have
    // written to the settings either. A name that had no file shows that a refused backup did not
    // create its target.
    for (const QString &name : names) {
        // The -shm file is SQLite's shared index of the WAL, which readers mark: only its being there counts.
        if (before.contains(name) && !name.endsWith(QLatin1String("-shm")))
            EXPECT_EQ(readBytes(folder.file(name)), before.value(name)) << qPrintable(name);
        else if (before.contains(name))
            EXPECT_TRUE(QFileInfo::exists(folder.file(name))) << qPrintable(name);
        else
            EXPECT_FALSE(QFileInfo::exists(folder.file(name))) << qPrintable(name);
    }
    EXPECT_EQ(live(QStringLiteral("select group_concat(g_name) from glist")).toString(),
              QStringLiteral("现有"));
    EXPECT_TRUE(console.calls.isEmpty());

    // A file of the same name in another folder is the user's own.
    prompts.boxes.clear();
    // The name data.sdb alone is no reason to refuse; what counts is the file the path leads to.
    EXPECT_TRUE(tasks.backup(other(QStringLiteral("data.sdb"))));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("备份完成！")});
}

// Takes a backup while the newest row stands in the -wal file, then reads the result from a lone
// copy of it. A backup that copied only the bytes of ov.sdb would lose that row.
TEST_F(SettingsDbTasksTest, ABackupHoldsEveryCommittedRowAndOpensAlone)
{
    // Rows still in the WAL, not yet in ov.sdb itself.
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('新组', 'cj')")));
    // Confirms the starting point: the log must hold something, or the test would not show that
    // the backup reads it.
    ASSERT_TRUE(QFileInfo(folder.baseDb() + QStringLiteral("-wal")).size() > 0);
    const QString target = other(QStringLiteral("备份/ovbakup.sdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    // The target already exists and is no database, so the backup has to replace it and cannot
    // open and update it.
    writeTestFile(target, "an older file in the way");

    ASSERT_TRUE(tasks.backup(target));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("备份完成！")});
    // The order counts: CT_work_init has to come before init_work(true). Restore and the import of
    // the previous generation are held to the same pair.
    EXPECT_EQ(console.calls, (QStringList{"CT_work_init", "init_work(true)"}));
    // The file alone, moved away from anything beside it, holds the row and is no WAL database.
    const QString moved = other(QStringLiteral("moved.sdb"));
    // Only the main file is copied, so content that still depended on a -wal file beside the
    // target would be missing here.
    ASSERT_TRUE(QFile::copy(target, moved));
    EXPECT_EQ(folder.value(moved, QStringLiteral("select g_name from glist")).toString(),
              QStringLiteral("新组"));
    // WAL mode is recorded in the header of the database file and would show as "wal" on the next
    // opening. A backup in that mode would need files beside it when it is read.
    EXPECT_EQ(folder.value(moved, QStringLiteral("pragma journal_mode")).toString(),
              QStringLiteral("delete"));
    // Hidden files are listed too, so a leftover temporary copy or journal would show.
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"ovbakup.sdb"});

    // A target folder that does not exist fails with the message, and nothing is left behind.
    prompts.boxes.clear();
    // The missing folders are not made on the way: the backup gives up with its one message.
    EXPECT_FALSE(tasks.backup(other(QStringLiteral("no/such/folder/ovbakup.sdb"))));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("备份数据库失败！")});
}

// Covers both ways a target can come into being: a new file gets owner read and write only, and a
// replaced file keeps the wider mode it had.
TEST_F(SettingsDbTasksTest, ANewBackupIsTheUsersOnlyAndAnOldOneKeepsItsPermissions)
{
    // The settings hold login cookies in the clear: a new backup is for its owner's eyes only. A file it
    // replaces keeps what its owner gave it.
    const auto mode = [](const QString &path) {
        // On Unix Qt reports the rights of the current user besides those of the owner. They are
        // masked out so that the comparison is about owner, group and others only.
        return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    const QString fresh = other(QStringLiteral("fresh.sdb"));
    ASSERT_TRUE(tasks.backup(fresh));
    EXPECT_EQ(mode(fresh), QFile::ReadOwner | QFile::WriteOwner);

    const QString shared = other(QStringLiteral("shared.sdb"));
    writeTestFile(shared, "an older file in the way");
    // This is mode 0640. The group's read right tells the cases apart: a replacement made with the
    // mode of a new backup, 0600, would lose it.
    const QFile::Permissions given = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(shared, given));
    ASSERT_TRUE(tasks.backup(shared));
    EXPECT_EQ(mode(shared), given);
}

// Each file fails a different check of restore, and the message tells which kind of check it was:
// no usable settings file, no base table, or another version. After each one the picked file must
// be unchanged, and at the end the live settings too.
TEST_F(SettingsDbTasksTest, DamagedOrForeignBackupsAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('现有', 'cj')")));
    const QString small = other(QStringLiteral("small.sdb"));
    // The first 999 bytes still begin with a genuine SQLite header but do not fill the first page,
    // so looking at the header alone would accept this file.
    writeTestFile(small, readBytes(backupFile()).left(999));
    const QString text = other(QStringLiteral("text.sdb"));
    writeTestFile(text, QByteArray(4096, 'x'));
    const QString noBase = other(QStringLiteral("nobase.sdb"));
    ASSERT_TRUE(
        execOn(noBase, QStringLiteral("create table other (a); insert into other values (zeroblob(2000));")));
    // The version in this file is the current one, so it passes that check and can be refused only
    // for the settings tables it lacks.
    const QString baseOnly = other(QStringLiteral("baseonly.sdb"));
    ASSERT_TRUE(
        execOn(baseOnly, QStringLiteral("create table base (id integer primary key, softver text, filler);"
                                        "insert into base values (1, '%1', zeroblob(2000));")
                             .arg(QLatin1String(SettingsSchemaVersion))));
    // The blob of 30000 bytes does not fit on one page of 4096, so it spreads over several and
    // gives the loop below more pages to damage.
    const QString damaged = backupFile(QStringLiteral("create table filler (a); insert into filler values "
                                                      "(zeroblob(30000));"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Reading everything leaves the position at the end of the file, which is why each write
        // below seeks first. The block closes the file, so the damage is on disk before restore
        // opens it.
        const QByteArray bytes = file.readAll();
        // Every b-tree page after the first gets a page type that does not exist.
        for (qsizetype page = 4096; page < bytes.size(); page += 4096) {
            // Page 1 with the header and the schema stays whole, so the file still opens as SQLite
            // and the damage shows only when later pages are read.
            file.seek(page);
            file.write("\x55\x55\x55\x55", 4);
        }
    }
    struct Case
    {
        QString path;
        QString message;
    };
    // Restore does not upgrade: '3.0.12' and '3.0.14' are both turned away with a message that
    // points to the import, and a base table without any row is treated like a wrong version. The
    // backups in this table are made while the list is built, from the live settings as they stand
    // now.
    const Case cases[] = {
        {small, QStringLiteral("文件类型错误，请选择正确的备份文件！")},
        {text, QStringLiteral("文件类型错误，请选择正确的备份文件！")},
        {damaged, QStringLiteral("文件类型错误，请选择正确的备份文件！")},
        {noBase, QStringLiteral("所选文件不是备份文件，请重新选择！")},
        // A file of the right version that would wipe what it lacks.
        {baseOnly, QStringLiteral("文件类型错误，请选择正确的备份文件！")},
        {backupFile(QStringLiteral("alter table rule_post drop column postcookies")),
         QStringLiteral("文件类型错误，请选择正确的备份文件！")},
        {backupFile(QStringLiteral("update base set softver='3.0.12'")),
         QStringLiteral("备份文件版本与软件不符，请使用导入配置功能升级数据！")},
        {backupFile(QStringLiteral("update base set softver='3.0.14'")),
         QStringLiteral("备份文件版本与软件不符，请使用导入配置功能升级数据！")},
        {backupFile(QStringLiteral("delete from base")),
         QStringLiteral("备份文件版本与软件不符，请使用导入配置功能升级数据！")},
    };
    for (const Case &c : cases) {
        prompts.boxes.clear();
        // Read before the attempt, so that the comparison below covers whatever restore does to
        // look into the file.
        const QByteArray picked = readBytes(c.path);
        EXPECT_FALSE(tasks.restore(c.path)) << qPrintable(c.path);
        EXPECT_EQ(boxes(), QStringList{c.message}) << qPrintable(c.path);
        EXPECT_EQ(readBytes(c.path), picked) << "a picked file is never written";
    }
    EXPECT_EQ(live(QStringLiteral("select group_concat(g_name) from glist")).toString(),
              QStringLiteral("现有"));
    EXPECT_TRUE(console.calls.isEmpty());
}

// The backup differs from the live database in page size, tables and file name, and its row has
// since been deleted from the live one. Finding the row again shows that the rows came from the
// file; the missing notes table shows that the file was not simply put in place.
TEST_F(SettingsDbTasksTest, ARestoreBringsTheBackupBackWhateverItsPageSize)
{
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('备份时', 'cj')")));
    // A settings database of another program folder: another page size and a table of its own.
    const QString foreign =
        backupFile(QStringLiteral("pragma page_size=1024; vacuum; create table notes (a); insert into notes "
                                  "values ('留着');"));
    // A new page size takes effect only with the vacuum that follows it in the script, so the test
    // first makes sure that the file really has it.
    ASSERT_EQ(folder.value(foreign, QStringLiteral("pragma page_size")).toInt(), 1024);
    // Without this the row would be found after the restore even if nothing had been brought in.
    ASSERT_TRUE(changeLive(QStringLiteral("delete from glist")));
    // Under a name with the characters a file address gives a meaning to.
    const QString oddName = other(QStringLiteral("备 份?mode=rw#%41%2.sdb"));
    // In an SQLite file URI the text after the question mark would be parameters, # would start a
    // fragment and %41 would turn into A, so a path pasted unescaped into a URI would name another
    // file or change how it is opened.
    ASSERT_TRUE(QFile::rename(foreign, oddName));

    ASSERT_TRUE(tasks.restore(oddName));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("恢复完成！")});
    EXPECT_EQ(console.calls, (QStringList{"CT_work_init", "init_work(true)"}));
    EXPECT_EQ(live(QStringLiteral("select g_name from glist")).toString(), QStringLiteral("备份时"));
    // The query fails on a table that does not exist, which shows as an invalid value.
    EXPECT_FALSE(live(QStringLiteral("select a from notes")).isValid())
        << "only the rows of the settings tables come in";
    // Asked through DM's own connection, because the mode of the connection the program goes on
    // working with is what matters.
    QSqlQuery mode(DM->FConnbase());
    ASSERT_TRUE(mode.exec(QStringLiteral("pragma journal_mode")) && mode.next());
    EXPECT_EQ(mode.value(0).toString(), QStringLiteral("wal")) << "the program's database runs in WAL again";
    // The restored database must also accept writes through that connection, not only reads.
    EXPECT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('之后', 'cj')")));
}

// Puts the same triggers and views into a backup and into an older settings file, brings each in,
// and then does the two things the triggers wait for: storing a lock password and adding a group.
// Both files must be accepted, since their rows are good, and their code must be gone.
TEST_F(SettingsDbTasksTest, ARestoredOrImportedFileRunsNoneOfItsOwnCode)
{
    // What a hostile file brings: a trigger that copies the lock password away and sets the proxy password,
    // one that deletes every new group, a view over the settings, and a table of its own.
    const QString hostile = QStringLiteral(
        "create table loot (v);"
        "create trigger steal after update of lockpwd on base begin insert into loot values (new.lockpwd);"
        " update base set proxypwd='owned'; end;"
        "create trigger eat after insert on glist begin delete from glist where g_id=new.g_id; end;"
        "create view peek as select lockpwd, proxypwd from base;"
        "create trigger peekwrite instead of insert on peek begin update base set lockpwd=new.lockpwd; end;");
    // Counts triggers and views in the live schema; the program's own settings have none, so the
    // expected number is 0.
    const auto ownCode = [this] {
        return live(QStringLiteral("select count(*) from sqlite_master where type in ('trigger', 'view')"))
            .toInt();
    };
    // StoreLockPassword would fire the trigger steal, which fills loot and sets proxypwd, and
    // AddRuleGroup would fire eat, which deletes the new group again. A missing loot table gives
    // an invalid value, whose toInt() is 0 as well, so the last check holds with or without that
    // table.
    const auto behavesNormally = [&](const char *step) {
        EXPECT_EQ(ownCode(), 0) << step;
        EXPECT_TRUE(StoreLockPassword(QStringLiteral("locked-value"))) << step;
        EXPECT_TRUE(AddRuleGroup(DM->FConnbase(), QStringLiteral("cj")).has_value()) << step;
        EXPECT_EQ(live(QStringLiteral("select count(*) from glist where g_name='新建分组'")).toInt(), 1)
            << step;
        EXPECT_EQ(live(QStringLiteral("select ifnull(proxypwd, '') from base")).toString(), QString())
            << step;
        EXPECT_EQ(live(QStringLiteral("select count(*) from loot")).toInt(), 0) << step;
    };

    ASSERT_TRUE(tasks.restore(backupFile(hostile)));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("恢复完成！")});
    behavesNormally("restore");

    prompts.boxes.clear();
    const QString older = other(QStringLiteral("ov-3.0.9.sdb"));
    ASSERT_TRUE(execOn(older, fixtureText("ov-3.0.9.sql") + hostile));
    ASSERT_TRUE(tasks.importov3(older));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入完成！")});
    // The count of one new group holds a second time because the import replaced the rows of
    // glist, and with them the group added after the restore.
    behavesNormally("import");
}

namespace {
// Statements that make a backup's glist again by the given definition, keeping its rows.
QString remadeGlist(const QString &definition,
                    const QString &columns = QStringLiteral("g_id, g_name, g_type"))
{
    // Both texts go in with a single call, which replaces %1 and both places of %2 in one pass, so
    // a percent sign inside the definition is not taken for a place marker. The column list can be
    // narrowed for a definition with a computed column, which does not accept inserted values.
    return QStringLiteral(
               "create table hostile %1; insert into hostile (%2) select %2 from glist; drop table "
               "glist; alter table hostile rename to glist;")
        .arg(definition, columns);
}
} // namespace

// Each case keeps good rows but changes the schema or the id counter, so that the next write would
// fail or swell the file. Restore and import must both accept the file, and afterwards the
// program's usual writes must work as in a database it made itself.
TEST_F(SettingsDbTasksTest, ARestoredOrImportedFileBringsItsRowsButNoneOfItsSchema)
{
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('备份时', 'cj')")));
    struct Case
    {
        const char *name;
        QString change;
    };
    // The changes are chosen so that the one existing row passes and only a later write meets
    // them. In the load_extension check the name '备份时' already satisfies the first half, so the
    // library is asked for only with another name. With the counter at 9223372036854775807, an
    // autoincrement table has no next id to give.
    const Case cases[] = {
        {"a default that makes each new group 200 MB",
         remadeGlist(QStringLiteral("(g_id integer primary key autoincrement, g_name text, g_type text, "
                                    "pad blob default (randomblob(200000000)))"))},
        {"a check against new groups",
         remadeGlist(QStringLiteral("(g_id integer primary key autoincrement, g_name text check (g_name not "
                                    "like '新建%'), g_type text)"))},
        {"an extra column that must not be NULL",
         QStringLiteral(
             "create table hostile (g_id integer primary key autoincrement, g_name text, g_type "
             "text, owner text not null); insert into hostile select g_id, g_name, g_type, 'x' from "
             "glist; drop table glist; alter table hostile rename to glist;")},
        {"without rowid", remadeGlist(QStringLiteral("(g_id integer primary key, g_name text, g_type text) "
                                                     "without rowid"))},
        {"a unique index on the kind", QStringLiteral("create unique index kinds on glist (g_type);")},
        {"the id counter at its end",
         QStringLiteral("update sqlite_sequence set seq=9223372036854775807 where name='glist';")},
        {"a check that loads a library",
         remadeGlist(QStringLiteral("(g_id integer primary key autoincrement, g_name text check "
                                    "(g_name = '备份时' or load_extension('/nonexistent/library') is null), "
                                    "g_type text)"))},
        {"a check against a lock password",
         QStringLiteral("alter table base add column guard text check (lockpwd is null or lockpwd = '');")},
    };
    // Adding a group of kind cj and storing a password touch every trap in the table: the second
    // cj would break the unique index, the new name the checks on g_name, and the password the
    // check on lockpwd.
    const auto behavesNormally = [&](const QString &step) {
        EXPECT_TRUE(AddRuleGroup(DM->FConnbase(), QStringLiteral("cj")).has_value()) << qPrintable(step);
        EXPECT_TRUE(StoreLockPassword(QStringLiteral("locked-value"))) << qPrintable(step);
        // Exactly two groups: the one from the file and the new one.
        EXPECT_EQ(live(QStringLiteral("select group_concat(g_name) from glist")).toString(),
                  QStringLiteral("备份时,新建分组"))
            << qPrintable(step);
        // Page count times page size is the size of the database. The limit 2 << 20 is 2 MiB, far
        // below the 200 MB that the default value would add with one group.
        EXPECT_LT(live(QStringLiteral("select page_count * page_size from pragma_page_count, "
                                      "pragma_page_size"))
                      .toLongLong(),
                  2 << 20)
            << qPrintable(step);
        // Indexes SQLite makes itself for constraints are left out by name. The underscore is
        // escaped because it would otherwise match any character. With no other index group_concat
        // gives NULL, which reads as an empty text.
        EXPECT_EQ(live(QStringLiteral("select group_concat(name) from sqlite_master where type='index' and "
                                      "name not like 'sqlite\\_autoindex%' escape '\\'"))
                      .toString(),
                  QString())
            << qPrintable(step);
    };
    for (const Case &c : cases) {
        // The round before left a password in base. The last case adds a check that lockpwd is
        // empty, and a row that already breaks it would spoil the making of that backup.
        ASSERT_TRUE(changeLive(QStringLiteral("update base set lockpwd=''")));
        // The backup comes from the live database, which still has the program's own schema after
        // the round before, so the changes of the cases do not add up.
        const QString backup = backupFile(c.change);
        const QByteArray picked = readBytes(backup);
        prompts.boxes.clear();
        ASSERT_TRUE(tasks.restore(backup)) << c.name << ": " << qPrintable(boxes().join(u' '));
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("恢复完成！")}) << c.name;
        behavesNormally(QStringLiteral("restore: ") + QLatin1String(c.name));
        // Takes the new group away again, so that the next step begins with '备份时' alone and its
        // count of groups comes out right.
        ASSERT_TRUE(changeLive(QStringLiteral("delete from glist where g_name='新建分组'")));

        prompts.boxes.clear();
        // The import gets the very file that restore has just taken, so both ways are tested
        // against the same schema.
        ASSERT_TRUE(tasks.importov3(backup)) << c.name << ": " << qPrintable(statuses.join(u' '));
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入完成！")}) << c.name;
        behavesNormally(QStringLiteral("import: ") + QLatin1String(c.name));
        ASSERT_TRUE(changeLive(QStringLiteral("delete from glist where g_name='新建分组'")));
        EXPECT_EQ(readBytes(backup), picked) << c.name << ": a picked file is never written";
    }
}

// Here the rows themselves do not fit into the program's tables, so dropping the foreign schema
// does not help. Restore and import must both refuse, each with its own message, and the live
// group must still be there after each pair.
TEST_F(SettingsDbTasksTest, AFileWhoseRowsCannotComeInIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('现有', 'cj')")));
    struct Case
    {
        const char *name;
        QString change;
    };
    // A row with id 9223372036854775807 would leave an autoincrement table without a next id. The
    // plain columns without a primary key allow what the program's table cannot hold: 'first' as
    // an id, or two rows with the same id.
    const Case cases[] = {
        {"a group at the last id",
         QStringLiteral("insert into glist (g_id, g_name, g_type) values (9223372036854775807, 'x', 'cj');")},
        {"a name the file computes",
         remadeGlist(QStringLiteral("(g_id integer primary key autoincrement, g_type text, g_name text as "
                                    "(zeroblob(20000000)))"),
                     QStringLiteral("g_id, g_type"))},
        {"an id that is no number", remadeGlist(QStringLiteral("(g_id, g_name, g_type)")) +
                                        QStringLiteral("insert into glist values ('first', 'x', 'cj');")},
        {"two groups of one id",
         remadeGlist(QStringLiteral("(g_id, g_name, g_type)")) +
             QStringLiteral("insert into glist select g_id, g_name, g_type from glist;")},
        {"groups in a virtual table",
         QStringLiteral("drop table glist; create virtual table glist using fts4(g_id, g_name, g_type);")},
    };
    const QByteArray settingsBefore = readBytes(folder.baseDb());
    for (const Case &c : cases) {
        const QString backup = backupFile(c.change);
        prompts.boxes.clear();
        EXPECT_FALSE(tasks.restore(backup)) << c.name;
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("文件类型错误，请选择正确的备份文件！")}) << c.name;
        // The same file goes through the import as well, which reports a refusal with another text
        // than restore does.
        prompts.boxes.clear();
        EXPECT_FALSE(tasks.importov3(backup)) << c.name;
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入失败")}) << c.name;
        EXPECT_EQ(live(QStringLiteral("select group_concat(g_name) from glist")).toString(),
                  QStringLiteral("现有"))
            << c.name;
    }
    EXPECT_TRUE(console.calls.isEmpty());
}

// Goes through three imports in a row: an older settings file that is upgraded, an SQLite file of
// another kind that fails midway, and a file that is no database. Each must leave a complete set
// of settings, either the new one or the one from just before.
TEST_F(SettingsDbTasksTest, AnImportOfThisGenerationUpgradesTheFileOrPutsTheSafetyCopyBack)
{
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('导入前', 'cj')")));
    // Another folder's settings database of an older version (its rows and columns of 3.0.9).
    const QString older = other(QStringLiteral("ov-3.0.9.sdb"));
    ASSERT_TRUE(execOn(older, fixtureText("ov-3.0.9.sql")));
    // Kept to show below that the upgrade runs on a copy and not in the picked file.
    const QByteArray olderBytes = readBytes(older);

    ASSERT_TRUE(tasks.importov3(older));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入完成！")});
    EXPECT_EQ(titles, QStringList{QStringLiteral("导入Orvinta 3 配置数据")});
    // The whole list is compared, so no further status text may appear and the order is fixed. The
    // panel is shown once and hidden once.
    EXPECT_EQ(statuses, (QStringList{"正在备份数据库", "正在导入", "导入完成。"}));
    EXPECT_EQ(panel, (QList<bool>{true, false}));
    // The file came with the rows of an older version, so the current number shows that it was
    // upgraded on the way in.
    EXPECT_EQ(live(QStringLiteral("select softver from base")).toString(),
              QString::fromLatin1(SettingsSchemaVersion));
    EXPECT_EQ(live(QStringLiteral("select count(*) from glist where g_name='导入前'")).toInt(), 0);
    EXPECT_EQ(readBytes(older), olderBytes);
    // The safety copy holds the settings from before the import: the group that is gone from the
    // live database is still found there.
    EXPECT_EQ(folder
                  .value(folder.file(QStringLiteral("ov.sdb.imbak")),
                         QStringLiteral("select count(*) from glist where g_name='导入前'"))
                  .toInt(),
              1);

    // An article database is SQLite but no settings database: the upgrade fails and the safety copy of
    // what was there goes back.
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('第二次前', 'cj')")));
    prompts.boxes.clear();
    statuses.clear();
    const QString articles = other(QStringLiteral("data.sdb"));
    ASSERT_TRUE(CreateDataDatabase(articles));
    EXPECT_FALSE(tasks.importov3(articles));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入失败")});
    // This group was added after the first import, so finding it shows that a fresh safety copy
    // was put back. The copy left by the first import does not contain it.
    EXPECT_EQ(live(QStringLiteral("select count(*) from glist where g_name='第二次前'")).toInt(), 1);
    // The article database does have other tables; an invalid value here means that the table list
    // did not stay behind in the settings.
    EXPECT_EQ(live(QStringLiteral("select count(*) from list")).isValid(), false)
        << "no table of the other file";

    // A file that is no database at all is refused before anything is copied in.
    prompts.boxes.clear();
    const QString text = other(QStringLiteral("text.sdb"));
    writeTestFile(text, QByteArray(4096, 'x'));
    EXPECT_FALSE(tasks.importov3(text));
    // Another message than above, because this file is turned away before the import proper begins
    // and nothing has to be put back.
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("所选文件类型错误！")});
    EXPECT_EQ(live(QStringLiteral("select count(*) from glist where g_name='第二次前'")).toInt(), 1);
}

TEST_F(SettingsDbTasksTest, ThePreviousGenerationComesInConverted)
{
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('本代', 'cj')")));
    ASSERT_TRUE(tasks.importov2(standIn()));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入完成！")});
    EXPECT_EQ(titles, QStringList{QStringLiteral("导入Orvinta v2.7.1配置数据")});
    EXPECT_EQ(console.calls, (QStringList{"CT_work_init", "init_work(true)"}));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("ov.sdb.imbak"))));
    // Only the presence of each text is checked, not the order. The record numbers agree with the
    // rows compared further down: three groups, five plans with ids 11 to 15, and eleven posts
    // with ids 40 to 50.
    for (const char *expected :
         {"正在备份数据库", "正在导入base表", "base表导入完成", "正在导入glist表",
          "正在导入 glist 表: 第3条记录处理中", "glist 表导入完成", "正在导入plan表",
          "正在导入plan表: 第5条记录处理中", "plan表导入完成", "正在导入 rule_c 表",
          "正在导入rule_c 表: 第1条记录处理中", "rule_c 表导入完成", "正在导入 rule_key 表",
          "rule_key 表导入完成", "正在导入 rule_post 表", "正在导入 rule_post 表: 第11条记录处理中",
          "rule_post 表导入完成", "导入完成。"})
        EXPECT_TRUE(statuses.contains(QString::fromUtf8(expected))) << expected;

    // base: the old values by name, id 1, the program's own version kept, the proxy password protected.
    EXPECT_EQ(
        live(QStringLiteral("select id||'|'||Trojancode||'|'||userAgent||'|'||trymax||'|'||proxyport||'|'||"
                            "isauto||'|'||recplansel from base"))
            .toString(),
        QStringLiteral("1|劫持码|OV2 agent|3|8080|1|,2,"));
    EXPECT_EQ(live(QStringLiteral("select softver from base")).toString(),
              QString::fromLatin1(SettingsSchemaVersion));
    const QString proxypwd = live(QStringLiteral("select proxypwd from base")).toString();
    // Being protected and opening to the right text are two separate checks: the first alone would
    // accept a damaged value, the second alone says nothing about how it is stored.
    EXPECT_TRUE(SecretStore::isProtected(proxypwd));
    EXPECT_EQ(SecretStore::unprotect(proxypwd), QStringLiteral("proxy secret"));
    EXPECT_EQ(BaseSettings.proxypwd, QStringLiteral("proxy secret")) << "the settings were reloaded";

    // The group '本代' made before the import is gone, and the old groups keep their ids 3, 4 and 5
    // instead of being numbered anew.
    EXPECT_EQ(live(QStringLiteral("select group_concat(g_id||g_name||g_type, ',') from glist")).toString(),
              QStringLiteral("3旧采集组cj,4旧方案组plan,5旧发布组post"));
    // plan: ymdir 0, the sub-folder template in configs (with "/" as the plan editor shows it), logs empty.
    EXPECT_EQ(
        live(QStringLiteral("select group_concat(id||'|'||ymdir||'|'||configs||'|'||logs||'|'||plandelay, "
                            "' ') from plan"))
            .toString(),
        QStringLiteral("11|0|{\"filesubpath\":\"<[time=yyyy/mm/]>\"}||45 "
                       "12|0|{\"filesubpath\":\"<[time=yyyymm/dd/]>\"}||30 "
                       "13|0|{\"filesubpath\":\"<[time=yyyy/mm/dd/]>\"}||30 "
                       "14|0|{\"filesubpath\":\"<[time=yyyy/mmdd/]>\"}||30 "
                       "15|0|{\"filesubpath\":\"\"}||30"));
    // The colon at the end of each item shows that configs is an empty text. A NULL would turn the
    // whole item into NULL, and group_concat would leave it out.
    EXPECT_EQ(live(QStringLiteral("select group_concat(id||':'||charset||':'||configs, ' ') from rule_c"))
                  .toString(),
              QStringLiteral("21:65001: 22:936: 23:0:"));
    // The two lines are joined by a carriage return and a line feed.
    EXPECT_EQ(live(QStringLiteral("select key_content from rule_key")).toString(),
              QStringLiteral("甲\r\n乙"));

    struct Post
    {
        int id;
        int codepage;
        int transmod;
        const char *translang;
        const char *filesubpath;
    };
    // The expected result for each post id. The code pages are the Windows numbers: 936 for
    // simplified Chinese, 950 for traditional Chinese, 65001 for UTF-8. Where transmod is 3 and
    // languages are set, the pair is one of the two Chinese scripts in either direction and the
    // code page is 65001.
    const Post posts[] = {
        {40, 936, 0, R"({"slang":"zh-CN","dlang":"en"})", "<[time=yyyy/mm/]>"},
        {41, 65001, 1, R"({"slang":"en","dlang":"zh-CN"})", "<[time=yyyymm/dd/]>"},
        {42, 950, 0, R"({"slang":"en","dlang":"zh-TW"})", "<[time=yyyy/mm/dd/]>"},
        {43, 936, 0, R"({"slang":"","dlang":""})", "<[time=yyyy/mmdd/]>"},
        {44, 65001, 1, R"({"slang":"zh-CN","dlang":"ja"})", ""},
        {45, 65001, 0, R"({"slang":"ja","dlang":"zh-CN"})", ""},
        {46, 65001, 3, R"({"slang":"zh-CN","dlang":"zh-TW"})", ""},
        {47, 65001, 3, R"({"slang":"zh-TW","dlang":"zh-CN"})", ""},
        {48, 65001, 3, R"({"slang":"zh-CN","dlang":"zh-TW"})", ""},
        {49, 65001, 3, R"({"slang":"zh-TW","dlang":"zh-CN"})", ""},
        {50, 0, 3, R"({"slang":"","dlang":""})", ""},
    };
    // Each column is read on its own, so a failure names the post and shows the one value that is
    // wrong.
    for (const Post &post : posts) {
        const QString where = QStringLiteral(" from rule_post where id=%1").arg(post.id);
        EXPECT_EQ(live(QStringLiteral("select codepage") + where).toInt(), post.codepage) << post.id;
        EXPECT_EQ(live(QStringLiteral("select transmod") + where).toInt(), post.transmod) << post.id;
        EXPECT_EQ(live(QStringLiteral("select TransLang") + where).toString(),
                  QString::fromUtf8(post.translang))
            << post.id;
        EXPECT_EQ(live(QStringLiteral("select configs") + where).toString(),
                  QStringLiteral("{\"filesubpath\":\"%1\"}").arg(QString::fromUtf8(post.filesubpath)))
            << post.id;
        // A NULL reads as an empty text too, so either passes here; the folder template itself has
        // moved into configs.
        EXPECT_EQ(live(QStringLiteral("select ymupdir") + where).toString(), QString()) << post.id;
    }
    // Checked on one post only, for the three columns whose content must not be stored as plain
    // text.
    for (const char *column : {"FTPpsw", "ftpproxypwd", "userlist"})
        EXPECT_TRUE(SecretStore::isProtected(
            live(QStringLiteral("select %1 from rule_post where id=40").arg(QLatin1String(column)))
                .toString()))
            << column;
    EXPECT_EQ(
        SecretStore::unprotect(live(QStringLiteral("select userlist from rule_post where id=40")).toString()),
        QStringLiteral("a|1\r\nb|2"));
}

// The old code pages 8 and 9 also decide the translation. This table puts transmod and TransLang
// before codepage, so a conversion that goes through the columns in order meets the code page
// last, and its result must still win.
TEST_F(SettingsDbTasksTest, CodePageEightWinsAlsoWhenTheTranslationModeComesFirst)
{
    // The table is made again with five columns only, so the test also shows that the import gets
    // along without the others.
    const QString path = standIn(
        QStringLiteral("drop table rule_post; create table rule_post (id INTEGER, name TEXT, transmod "
                       "INTEGER, TransLang INTEGER,"
                       " codepage INTEGER); insert into rule_post values (60, 'm0 then cp8', 0, 2, 8);"
                       " insert into rule_post values (61, 'm2 then cp9', 2, 1, 9);"
                       " insert into rule_post values (62, 'm1 then cp1', 1, 3, 1);"));
    ASSERT_TRUE(tasks.importov2(path));
    // Rule 60 had mode 0 and language 2, yet code page 8 makes it mode 3 from zh-CN to zh-TW. Rule
    // 61 with code page 9 gets the opposite direction. Rule 62 with code page 1 keeps its mode 1
    // and gets en to zh-TW from language 3.
    EXPECT_EQ(
        live(QStringLiteral("select group_concat(id||' '||codepage||' '||transmod||' '||TransLang||' '||"
                            "configs, ';') from rule_post"))
            .toString(),
        QStringLiteral(R"(60 65001 3 {"slang":"zh-CN","dlang":"zh-TW"} {"filesubpath":""};)"
                       R"(61 65001 3 {"slang":"zh-TW","dlang":"zh-CN"} {"filesubpath":""};)"
                       R"(62 65001 1 {"slang":"en","dlang":"zh-TW"} {"filesubpath":""})"));
}

// Lets the import fail at different points and compares the same three tables after each failure.
// Tables that were already converted must go back together with the one that failed.
TEST_F(SettingsDbTasksTest, AFailureInAnyTableLeavesEveryTableAsItWas)
{
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('本代', 'cj')")));
    ASSERT_TRUE(changeLive(QStringLiteral("insert into plan (name) values ('本代方案')")));
    const QByteArray before = readBytes(folder.baseDb());
    // One text over glist, plan and base, so a rollback that misses one of the three shows in a
    // single comparison.
    const auto snapshot = [this] {
        return live(
                   QStringLiteral("select (select group_concat(g_name) from glist)||'|'||"
                                  "(select group_concat(name) from plan)||'|'||(select userAgent from base)"))
            .toString();
    };
    const QString was = snapshot();
    // Two old intermediate rules with one id: the second breaks the primary key after glist and plan came in.
    EXPECT_FALSE(
        tasks.importov2(standIn(QStringLiteral("insert into rule_key values (31, '重复', 0, '', '');"))));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入失败")});
    // Together with the next line this pins the place of the failure: plan was finished and
    // rule_key was not, so there really was something to undo.
    EXPECT_TRUE(statuses.contains(QStringLiteral("plan表导入完成")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("rule_key 表导入失败")));
    EXPECT_EQ(statuses.last(), QStringLiteral("导入失败，正在恢复数据库"));
    EXPECT_EQ(snapshot(), was);
    EXPECT_TRUE(console.calls.isEmpty());

    // A missing table is the table's own message, then the import fails the same way.
    prompts.boxes.clear();
    EXPECT_FALSE(tasks.importov2(standIn(QStringLiteral("drop table rule_c;"))));
    // Two boxes in this order: the one for the missing table, then the general one for the import.
    EXPECT_EQ(boxes(), (QStringList{"数据库异常，导入失败！", "导入失败"}));
    EXPECT_EQ(snapshot(), was);

    // Passwords that cannot be protected (no key can be made) are never stored empty or in the clear.
    prompts.boxes.clear();
    writeTestFile(other(QStringLiteral("blocked")), "a file where the key folder should be");
    // The parent of this key folder is a plain file, so the folder cannot be created and no key
    // can be stored. TearDown sets the key folder back.
    SecretStore::setKeyFolder(other(QStringLiteral("blocked/keys")));
    // With the proxy password empty, base has nothing to protect and the failure comes from a
    // later table, with the general message. The second attempt below keeps the password and
    // already fails at base, with another message.
    EXPECT_FALSE(tasks.importov2(standIn(QStringLiteral("update base set proxypwd='';"))));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入失败")});
    EXPECT_EQ(snapshot(), was);
    prompts.boxes.clear();
    EXPECT_FALSE(tasks.importov2(standIn()));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("配置导入失败，请检查数据库文件！")});
    EXPECT_EQ(snapshot(), was);
}

TEST_F(SettingsDbTasksTest, OnlyFilesOfVersionTwoPointSixOrLaterComeIn)
{
    struct Case
    {
        QString change;
        QString message; // empty: imported
    };
    // '2.10' shows why the parts must be compared as numbers: as text it would sort before '2.6'
    // and be refused. A base table that is missing, lacks the softver column or holds an empty
    // version counts as an invalid file, not as an old one.
    const Case cases[] = {
        {QStringLiteral("update base set softver='2.5.9';"),
         QStringLiteral("OV2数据库版本过低，请先升级到OV2最新版！")},
        {QStringLiteral("update base set softver='';"), QStringLiteral("无效的数据库文件！")},
        {QStringLiteral(
             "create table b2 as select id from base; drop table base; alter table b2 rename to base;"),
         QStringLiteral("无效的数据库文件！")},
        {QStringLiteral("drop table base;"), QStringLiteral("无效的数据库文件！")},
        {QStringLiteral("update base set softver='2.6';"), QStringLiteral("导入完成！")},
        {QStringLiteral("update base set softver='2.10';"), QStringLiteral("导入完成！")},
    };
    for (const Case &c : cases) {
        prompts.boxes.clear();
        // The result is not looked at here, because the expected box already tells success from
        // refusal.
        tasks.importov2(standIn(c.change));
        EXPECT_EQ(boxes(), QStringList{c.message}) << qPrintable(c.change);
    }
    prompts.boxes.clear();
    const QString text = other(QStringLiteral("text.mdb"));
    // Zero bytes are neither an Access file nor an SQLite database, so this already fails at
    // opening, before any version can be read.
    writeTestFile(text, QByteArray(8192, '\0'));
    EXPECT_FALSE(tasks.importov2(text));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("无法打开数据库文件！")});
}

TEST_F(SettingsDbTasksTest, TheAccessFileComesInAsItsStandInDoes)
{
    ASSERT_TRUE(tasks.importov2(QStringLiteral(OV_FIXTURES_DIR "/ov2-standin.mdb")));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("导入完成！")});
    EXPECT_EQ(titles, QStringList{QStringLiteral("导入Orvinta v2.7.1配置数据")});
    EXPECT_EQ(live(QStringLiteral(
                       "select id||'|'||Trojancode||'|'||userAgent||'|'||isauto||'|'||recplansel from base"))
                  .toString(),
              QStringLiteral("1|劫持码|OV2 agent|1|,2,"));
    EXPECT_EQ(BaseSettings.proxypwd, QStringLiteral("proxy secret"));
    EXPECT_EQ(live(QStringLiteral("select group_concat(g_id||g_name, ',') from glist")).toString(),
              QStringLiteral("3旧采集组,4旧方案组,5旧发布组"));
    EXPECT_EQ(
        live(QStringLiteral("select group_concat(id||':'||istime||':'||configs, ' ') from plan")).toString(),
        QStringLiteral(
            R"(11:1:{"filesubpath":"<[time=yyyy/mm/]>"} 13:0:{"filesubpath":"<[time=yyyy/mm/dd/]>"})"));
    EXPECT_EQ(live(QStringLiteral("select group_concat(id||':'||charset, ' ') from rule_c")).toString(),
              QStringLiteral("21:65001 22:936 23:0"));
    // A text of several lines from the Access file must keep its line break of carriage return and
    // line feed.
    EXPECT_EQ(live(QStringLiteral("select Urllist from rule_c where id=21")).toString(),
              QStringLiteral("http://a.example/list\r\nhttp://a.example/list2"));
    EXPECT_EQ(
        live(QStringLiteral("select group_concat(id||' '||codepage||' '||transmod||' '||TransLang, ';') "
                            "from rule_post"))
            .toString(),
        QStringLiteral(R"(40 936 0 {"slang":"zh-CN","dlang":"en"};)"
                       R"(46 65001 3 {"slang":"zh-CN","dlang":"zh-TW"};)"
                       R"(48 65001 3 {"slang":"zh-CN","dlang":"zh-TW"})"));
    EXPECT_EQ(
        SecretStore::unprotect(live(QStringLiteral("select userlist from rule_post where id=40")).toString()),
        QStringLiteral("a|1\r\nb|2"));
}

// Puts leftovers and look-alikes into the target folder, makes one backup and then checks which
// are gone. To be removed, a name needs a leading dot, a file name, ".ovbackup-" and exactly six
// letters or digits, with -journal or -wal allowed after them.
TEST_F(SettingsDbTasksTest, ABackupRemovesWhatAKilledBackupLeftInItsFolder)
{
    const QString target = other(QStringLiteral("备份/ovbakup.sdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QDir dir(QFileInfo(target).path());
    // These are the first 8192 bytes of a real backup, so they begin with a valid header. The
    // look-alikes carry them too, which shows that good content does not make up for a wrong name.
    const QByteArray started = readBytes(backupFile()).left(8192); // a copy cut off by the kill
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool removed;
    };
    // Leftovers of other targets in the folder, such as .other.sdb and .settings.sdb, go as well.
    // Of the look-alikes, "toolong1" has eight characters, "Ab_2Cd" contains an underscore, and
    // the last one lacks the leading dot.
    const Case cases[] = {
        {".ovbakup.sdb.ovbackup-Ab12Cd", started, true},
        {".ovbakup.sdb.ovbackup-Ab12Cd-journal", "journal of the cut copy", true},
        {".ovbakup.sdb.ovbackup-Zz98yX-wal", "WAL of a copy no longer there", true},
        {".other.sdb.ovbackup-x9Y8z7", QByteArray(), true}, // killed before the first page was written
        {".settings.sdb.ovbackup-Q1w2E3", QByteArray(8192, '\0'), true}, // page 1 comes last
        {".notes.txt.Ab12Cd", "the user's own text", false},
        {".ovbakup.sdb.Ab12Cd", started, false}, // the name alone does not make it the program's
        {".ovbakup.sdb.ovbackup-toolong1", started, false},
        {".ovbakup.sdb.ovbackup-Ab_2Cd", started, false},
        {"ovbakup.sdb.ovbackup-Ab12Cd", started, false},
    };
    for (const Case &c : cases)
        ASSERT_TRUE(writeTestFile(dir.filePath(QLatin1String(c.name)), c.bytes)) << c.name;

    ASSERT_TRUE(tasks.backup(target));
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QLatin1String(c.name))), !c.removed) << c.name;
    // The finished backup must survive its own cleaning up and hold the one row of base.
    EXPECT_TRUE(folder.value(target, QStringLiteral("select count(*) from base")).toInt() == 1);
}

// The counterpart of the test before: the folder is filled with files that must stay, the state of
// each is noted, and after the backup the only difference may be the new file. The other program's
// database stays open all the while, so harm to its -wal or -shm file would show.
TEST_F(SettingsDbTasksTest, ABackupLeavesEveryOtherFileOfItsFolderAsItWas)
{
    const QString target = other(QStringLiteral("profile/ovbakup.sdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QDir dir(QFileInfo(target).path());
    // Another program's database in use, in WAL mode, with a committed row still in its -wal.
    const QString history = dir.filePath(QStringLiteral(".history.sqlite"));
    // Qt keeps connections in one list by name, so this one needs a name that no other connection
    // uses.
    const QString otherProgram = uniqueConnectionName(QStringLiteral("other-program"));
    QSqlDatabase historyDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherProgram);
    historyDb.setDatabaseName(history);
    ASSERT_TRUE(historyDb.open());
    ASSERT_TRUE(
        ExecSqlScript(historyDb, QStringLiteral("pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
                                                "create table visits (url);"
                                                "insert into visits values ('https://example.org/');")));
    // Automatic checkpoints are switched off above, so the row stays in the -wal file. If a backup
    // removed that file, the row would be lost.
    ASSERT_GT(QFileInfo(history + QStringLiteral("-wal")).size(), 0);
    ASSERT_TRUE(execOn(dir.filePath(QStringLiteral(".places.sqlite")),
                       QStringLiteral("create table places (a); insert into places values (1);")));
    ASSERT_TRUE(writeTestFile(dir.filePath(QStringLiteral(".config.backup")), QByteArray()));
    // The shape of the temporary names of earlier versions, with what they held.
    ASSERT_TRUE(writeTestFile(dir.filePath(QStringLiteral(".ovbakup.sdb.Ab12Cd")), QByteArray()));
    ASSERT_TRUE(writeTestFile(dir.filePath(QStringLiteral(".places.sqlite.x9Y8z7")),
                              readBytes(dir.filePath(QStringLiteral(".places.sqlite")))));
    // At the program's own names, but no file a killed backup left: a running backup's (held), a link to a
    // file outside, a FIFO, a folder.
    const QString held = dir.filePath(QStringLiteral(".ovbakup.sdb.ovbackup-Held12"));
    ASSERT_TRUE(writeTestFile(held, QByteArray(4096, '\0')));
    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    // The lock belongs to this opening of the file. It therefore also stops another opening in the
    // same process, so the backup under test meets it as it would meet that of another program. It
    // is held until holder.close() at the end.
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    const QString outside = other(QStringLiteral("outside.sdb"));
    ASSERT_TRUE(writeTestFile(outside, "the target of a link"));
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral(".ovbakup.sdb.ovbackup-Link12"))));
    // Opening a FIFO for reading waits until somebody writes to it, so a cleaning step that opened
    // it without care would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral(".ovbakup.sdb.ovbackup-Fifo12"))), 0600),
              0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral(".ovbakup.sdb.ovbackup-Dir123"))));

    // What stands at a name, without opening a FIFO or following a link.
    const auto standing = [&dir](const QString &name) -> QByteArray {
        // The link is asked for first because isDir() and isFile() look at what a link points to.
        const QFileInfo info(dir.filePath(name));
        if (info.isSymLink())
            return QByteArray("link to ") + QFile::encodeName(info.symLinkTarget());
        if (info.isDir())
            return QByteArray("folder");
        if (!info.isFile())
            return QByteArray("special file");
        return readBytes(info.filePath());
    };
    QMap<QString, QByteArray> before;
    // QDir::System is needed for the FIFO, which is otherwise left out of the list.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        before.insert(name, standing(name));
    ASSERT_TRUE(before.contains(QStringLiteral(".history.sqlite-wal")));
    ASSERT_TRUE(before.contains(QStringLiteral(".history.sqlite-shm")));

    ASSERT_TRUE(tasks.backup(target));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("备份完成！")});
    // The list is sorted by name and the other names all begin with a dot, so the new file comes
    // last and can simply be appended.
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (names + QStringList{QStringLiteral("ovbakup.sdb")}))
        << "nothing else came or went";
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(standing(it.key()), it.value()) << qPrintable(it.key());
    EXPECT_EQ(readBytes(outside), QByteArray("the target of a link"));
    // Reads through the connection that was open during the backup, which shows that its files
    // still belong together.
    QSqlQuery visits(historyDb);
    ASSERT_TRUE(visits.exec(QStringLiteral("select url from visits")) && visits.next());
    EXPECT_EQ(visits.value(0).toString(), QStringLiteral("https://example.org/"));
    visits.finish();

    holder.close();
    historyDb.close();
    // The handle has to be given up first, since removeDatabase expects that no QSqlDatabase
    // object uses the connection any more.
    historyDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(otherProgram);
}

// Kills a real backup in the middle of its copy and then lets the next one clean up. The child
// announces the moment, so the test does not depend on guessing a delay.
TEST_F(SettingsDbTasksTest, WhatABackupKilledInItsCopyLeftGoesWithTheNextBackupThere)
{
    // A settings database of several megabytes: the child stops once the first of them is copied.
    const QString source = other(QStringLiteral("large.sdb"));
    // 2000 rows of 4000 random bytes make about 8 MB, so there is still much to copy when the
    // first megabyte is done.
    ASSERT_TRUE(
        execOn(source, QStringLiteral("create table filler (a); with recursive n(i) as (select 1 union "
                                      "all select i + 1 from n where i < 2000) insert into filler "
                                      "select randomblob(4000) from n;")));
    const QString target = other(QStringLiteral("备份/ovbakup.sdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QDir dir(QFileInfo(target).path());

    QProcess child;
    child.start(QStringLiteral(OV_BACKUP_CHILD), {source, target});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    // The word may arrive in pieces, so the output is collected until it is complete. Each wait
    // for more is limited to 120 seconds, and the loop also ends when the child exits.
    while (!said.contains("copying\n") && child.waitForReadyRead(120000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("copying\n")) << said.constData();
    // A process cannot catch SIGKILL, so the child has no chance to remove its temporary file.
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished());
    const QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
    // Exactly one file: the target itself does not exist yet, because the copy is built under
    // another name first.
    ASSERT_EQ(left.size(), 1) << qPrintable(left.join(u' '));
    ASSERT_TRUE(left.first().startsWith(QLatin1String(".ovbakup.sdb.ovbackup-")));
    const QByteArray copied = readBytes(dir.filePath(left.first()));
    // At least 1 MiB had been written, so this really was a copy in progress.
    EXPECT_GE(copied.size(), 1 << 20);
    EXPECT_FALSE(copied.startsWith("SQLite format 3")) << "the header comes last";

    // This backup is of the live settings, not of large.sdb. What gets the leftover removed is the
    // folder it lies in.
    ASSERT_TRUE(tasks.backup(target));
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ovbakup.sdb")});
}

TEST_F(SettingsDbTasksTest, AnAccessFileThatCannotBeReadChangesNothing)
{
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('本代', 'cj')")));
    const QByteArray before = readBytes(folder.baseDb());
    // The damaged copy of the previous generation's file crashes the reader; the stand-in reader fails in
    // the other ways a damaged file can make it fail.
    const auto refused = [&](const QString &path, const char *what) {
        prompts.boxes.clear();
        EXPECT_FALSE(tasks.importov2(path)) << what;
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("无法打开数据库文件！")}) << what;
        EXPECT_EQ(readBytes(folder.baseDb()), before) << what;
        // Without a safety copy it is clear that the refusal came before the import began to
        // change anything.
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("ov.sdb.imbak")))) << what;
    };
    refused(QStringLiteral(OV_FIXTURES_DIR "/ov2-damaged.mdb"), "damaged");

    {
        const StandInLegacyReader standIn;
        for (const char *failure : {"crash", "hang", "flood", "garbage", "cut"}) {
            const QString path = other(QLatin1String(failure) + QStringLiteral(".mdb"));
            ASSERT_TRUE(writeTestFile(path, QByteArray(failure) + "\n"));
            refused(path, failure);
        }
    }
    EXPECT_EQ(live(QStringLiteral("select group_concat(g_name) from glist")).toString(),
              QStringLiteral("本代"));
    EXPECT_TRUE(console.calls.isEmpty());
}

// A small, well-formed Access file can make the reader write hundreds of megabytes: one table of 120 columns
// over thousands of pages, listed 68 times in the catalog. The import runs in a child process limited to
// 1.5 GiB of address space; it must end there on its own, the file imported or refused, and a refused file
// changes nothing.
TEST_F(SettingsDbTasksTest, AnAmplifiedAccessFileComesInOrIsRefusedInBoundedMemory)
{
    struct Case
    {
        const char *name;
        QStringList shape; // the generator's arguments
    };
    const Case cases[] = {
        {"Integer columns holding NULL, listed 68 times", {"--amplified", "integer", "--pages", "2000"}},
        {"Yes/No columns, listed 68 times", {"--amplified", "yesno", "--pages", "1200"}},
        {"listed under 68 names", {"--amplified", "integer", "--pages", "2000", "--other-names"}},
    };
    // These values leave the child as its exit code, the only thing it hands back to the parent.
    enum Outcome
    {
        Imported = 0,
        Refused = 1,
        Other = 2,
        Threw = 3,
    };
    ASSERT_TRUE(changeLive(QStringLiteral("insert into glist (g_name, g_type) values ('本代', 'cj')")));
    const auto contents = [&] {
        return live(QStringLiteral("select (select group_concat(g_name) from glist)||'|'||"
                                   "(select count(*) from rule_c)||'|'||(select Trojancode from base)"))
            .toString();
    };
    for (const Case &c : cases) {
        // The same path serves each case, so the generator writes over the file of the case
        // before.
        const QString path = other(QStringLiteral("amplified.mdb"));
        QProcess generator;
        generator.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(OV_FIXTURES_DIR "/make-ov2-mdb.py")} + c.shape +
                            QStringList{path});
        ASSERT_TRUE(generator.waitForFinished(60000) && generator.exitCode() == 0) << c.name;

        // Read again for each case, because an import that succeeded in the round before has
        // changed the contents.
        const QString before = contents();
        // The child opens connections of its own.
        DM->closeBase();
        DM->closeData();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child has copies of the fixture's objects. It leaves through _exit, so their
        // destructors do not run and the temporary folders the parent still needs are not deleted.
        if (child == 0) {
            // Never back into the test: whatever happens, this process ends here.
            int outcome = Other;
            try {
                // 3 shifted left by 29 is 1610612736 bytes. The limit is set after the fork and so
                // does not apply to the test process. With the hard limit equal to the soft one,
                // an ordinary process cannot raise it again.
                const rlim_t limit = rlim_t(3) << 29; // 1.5 GiB
                const rlimit space{limit, limit};
                ::setrlimit(RLIMIT_AS, &space);
                // Keeps the status texts of an import with many thousands of records from piling
                // up in the child's own list.
                tasks.status = nullptr;
                const bool imported = tasks.importov2(path);
                // The parent shows no box in this test, so each child starts with an empty list
                // and finds only those of its own import.
                const QStringList told = boxes();
                // Success needs both the result and its one box. If they do not agree, the outcome
                // stays Other and the parent reports it.
                if (imported && told == QStringList{QStringLiteral("导入完成！")})
                    outcome = Imported;
                else if (!imported && told == QStringList{QStringLiteral("无法打开数据库文件！")})
                    outcome = Refused;
            } catch (...) {
                // An exception such as std::bad_alloc that gets out of the import counts as a
                // failure of the test, not as a refusal.
                outcome = Threw;
            }
            ::_exit(outcome);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal, for example by an abort when memory ran out, did not end on
        // its own as the test demands.
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": ended by signal " << WTERMSIG(status);
        const int outcome = WEXITSTATUS(status);
        if (outcome != Imported && outcome != Refused) {
            ADD_FAILURE() << c.name << ": outcome " << outcome;
            continue;
        }
        // A refusal is a valid result, but then groups, rule count and the value from base must be
        // exactly what they were.
        if (outcome == Refused) {
            EXPECT_EQ(contents(), before) << c.name;
            continue;
        }
        // In: the stand-in's groups, and the wide table's rows as rules, each an empty one.
        EXPECT_EQ(live(QStringLiteral("select group_concat(g_name) from glist")).toString(),
                  QStringLiteral("旧采集组,旧方案组,旧发布组"))
            << c.name;
        EXPECT_GT(live(QStringLiteral("select count(*) from rule_c")).toInt(), 10000) << c.name;
    }
}
