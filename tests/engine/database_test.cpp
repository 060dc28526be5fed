// The data module on real database files of a temporary program folder.
#include "engine/data/dbcopy.h"
#include "engine/data/dbschema.h"
#include "engine/data/rowreader.h"
#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"
#include "support/programfolder.h"
#include "support/recording.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// The data module opens a new program folder, and both databases must already have what the
// program relies on.
TEST(Database, FreshFolderHasTheSchemaAndOneBaseRow)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(DM->FConnbase().tables().size() >= 6, true);
    for (const char *table : {"base", "glist", "plan", "rule_c", "rule_key", "rule_post"})
        EXPECT_TRUE(DM->FConnbase().tables().contains(QLatin1String(table))) << table;

    QSqlQuery base(DM->FConnbase());
    ASSERT_TRUE(base.exec(QStringLiteral("select id, softver from base")));
    ASSERT_TRUE(base.next());
    EXPECT_EQ(base.value(0).toInt(), 1);
    EXPECT_EQ(base.value(1).toString(), QStringLiteral("3.0.13"));
    EXPECT_FALSE(base.next());

    QSqlQuery indexes(DM->FconnData());
    ASSERT_TRUE(indexes.exec(
        QStringLiteral("select group_concat(name, ' ') from pragma_index_list('list') order by name")));
    ASSERT_TRUE(indexes.next());
    const QString names = indexes.value(0).toString();
    for (const char *index : {"list_plan_action", "list_hashlink", "list_hashtitle"})
        EXPECT_TRUE(names.contains(QLatin1String(index))) << qPrintable(names);
    // Rule ids are never reused after a delete.
    EXPECT_TRUE(DM->FConnbase().tables().contains(QStringLiteral("sqlite_sequence")));
}

TEST(Database, ConnectionNeedsARealWritableDatabase)
{
    struct Case
    {
        const char *name;
        std::function<void(const TestProgramFolder &)> spoil;
        bool connects;
    };
    const Case cases[] = {
        {"fresh", [](const TestProgramFolder &) {}, true},
        {"not a database",
         [](const TestProgramFolder &f) { ASSERT_TRUE(writeTestFile(f.baseDb(), QByteArray(4096, 'x'))); },
         false},
        {"truncated",
         [](const TestProgramFolder &f) {
             QFile db(f.baseDb());
             ASSERT_TRUE(db.open(QIODevice::ReadOnly));
             const QByteArray head = db.read(2000);
             db.close();
             ASSERT_TRUE(writeTestFile(f.baseDb(), head));
         },
         false},
        {"read-only", [](const TestProgramFolder &f) { QFile::setPermissions(f.baseDb(), QFile::ReadOwner); },
         false},
    };
    for (const Case &c : cases) {
        TestProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        c.spoil(folder);
        if (!c.connects && QFile(folder.baseDb()).open(QIODevice::ReadWrite))
            continue; // running as root, where file permissions do not bind
        TDM dm;
        EXPECT_EQ(dm.ConnectBaseDb(), c.connects) << c.name;
        // The spoiling functions touch the settings database only, so the article database still
        // has to open.
        EXPECT_TRUE(dm.ConnectDataDb()) << c.name;
    }
}

// FConnbase() opens a closed connection again, so callers may use it without checking first.
TEST(Database, ClosedConnectionsReopenOnFirstUse)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    DM->closeBase();
    QSqlQuery query(DM->FConnbase());
    EXPECT_TRUE(query.exec(QStringLiteral("select count(*) from base")));
}

// -1 tells a missing file, or a folder, from an empty file with size 0.
TEST(Database, FileSize)
{
    TestProgramFolder folder;
    EXPECT_EQ(GetFileSize64(folder.file(QStringLiteral("missing"))), -1);
    ASSERT_TRUE(writeTestFile(folder.file(QStringLiteral("empty")), {}));
    EXPECT_EQ(GetFileSize64(folder.file(QStringLiteral("empty"))), 0);
    ASSERT_TRUE(writeTestFile(folder.file(QStringLiteral("k")), QByteArray(1000, 'a')));
    EXPECT_EQ(GetFileSize64(folder.file(QStringLiteral("k"))), 1000);
    EXPECT_EQ(GetFileSize64(folder.path()), -1);
}

// The query keeps its statement and bound values when closed and gives up just the rows, so open()
// alone runs it again. Of the four rows, "b" is already marked and "c" belongs to plan 2, which
// leaves "a" and "d".
TEST(Database, PendingRowQueryReopensWithItsBoundValues)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(
        folder.exec(folder.dataDb(), QStringLiteral("insert into list (planid, title, actionflag) values "
                                                    "(1, 'a', 0), (1, 'b', 1), (2, 'c', 0), (1, 'd', 0);")));
    DM->FQwork.setSql(QStringLiteral("select * from list where planid=:planid and actionflag=0 order by id"),
                      {{QStringLiteral(":planid"), 1}});
    ASSERT_TRUE(DM->FQwork.open());
    ASSERT_EQ(DM->FQwork.model()->rowCount(), 2);
    EXPECT_EQ(DM->FQwork.model()->record(1).value(QStringLiteral("title")).toString(), QStringLiteral("d"));

    DM->FQwork.close();
    EXPECT_FALSE(DM->FQwork.isOpen());
    EXPECT_EQ(DM->FQwork.model()->rowCount(), 0);
    ASSERT_TRUE(DM->FQwork.open());
    EXPECT_EQ(DM->FQwork.model()->rowCount(), 2);

    DM->FQwork.setSql(QString());
    // Without a statement there is nothing to run, and open() has to report that.
    EXPECT_FALSE(DM->FQwork.open());
}

TEST(Database, BothDatabasesRunInWalModeWithNormalSync)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    const auto pragma = [](const QSqlDatabase &db, const char *name) {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("pragma ") + QLatin1String(name)) && query.next()
                   ? query.value(0).toString()
                   : QString();
    };
    // WAL mode is stored in the database file, but synchronous and trusted_schema belong to a
    // connection and are lost when it closes. The second pass runs on connections opened anew and
    // shows that both are set again on each open.
    for (int reopened = 0; reopened < 2; ++reopened) {
        for (const QSqlDatabase &db : {DM->FConnbase(), DM->FconnData()}) {
            EXPECT_EQ(pragma(db, "journal_mode"), QStringLiteral("wal")) << qPrintable(db.databaseName());
            EXPECT_EQ(pragma(db, "synchronous"), QStringLiteral("1")) << "NORMAL, also after a reopen";
            EXPECT_EQ(pragma(db, "trusted_schema"), QStringLiteral("0")) << "also after a reopen";
        }
        DM->closeBase();
        DM->closeData();
    }
}

TEST(Database, AnOlderArticleDatabaseGetsEveryIndexAndTheQueriesUseThem)
{
    // Made without the data module, so that the indexes can be dropped before anything connects.
    // The TDM below is then the first to open the file and has to add them.
    TestProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    // data.sdb as an older install made it: the table and its first index only.
    ASSERT_TRUE(folder.exec(
        folder.dataDb(),
        QStringLiteral("drop index list_plan_post; drop index list_post; drop index list_hashlink; "
                       "drop index list_hashtitle;")));
    TDM dm;
    ASSERT_TRUE(dm.ConnectDataDb());
    QSqlQuery fill(dm.FconnData());
    // 2000 rows over the plan ids 0 to 6, about 286 for each. The multiplications spread the hash
    // values, and the remainder by 4294967296 keeps them within 32 bits. The flags vary so that no
    // condition in the queries fits every row.
    ASSERT_TRUE(fill.exec(
        QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
                       "insert into list(planid,link,hashlink,title,hashtitle,postflag,actionflag,errflag) "
                       "select i%7, 'http://a.example/'||i, i*2654435761%4294967296, 't'||i, "
                       "i*40503%4294967296, i%2, i%3=0, i%5 "
                       "from n")));
    // Gathers the statistics by which SQLite chooses among indexes, so the plans below are those
    // for a filled table.
    ASSERT_TRUE(fill.exec(QStringLiteral("analyze")));

    // Each query a step runs on a plan's rows finds them through an index, in id order without a sort.
    const char *queries[] = {
        "select * from list where planid=:planid and actionflag=0 order by id",
        "select * from list where planid=:planid and actionflag=0 order by id limit 1",
        "delete from list where planid=:planid and postflag=1",
        "update list set actionflag=0,errflag=0 where planid=:planid and postflag=0 and errflag>0",
        "select * from list where postflag=1 order by id",
        "select 1 from list where hashlink=:hashlink and link=:link limit 1",
        "select 1 from list where hashtitle=:hashtitle and title=:title and planid=:planid limit 1",
    };
    for (const char *sql : queries) {
        QSqlQuery plan(dm.FconnData());
        ASSERT_TRUE(plan.prepare(QStringLiteral("explain query plan ") + QLatin1String(sql))) << sql;
        // Finds the placeholders in the statement itself, colon included as bindValue expects, so
        // a new query needs no binding code. The value 1 will do, as the statement is explained
        // and not run.
        QRegularExpressionMatchIterator names =
            QRegularExpression(QStringLiteral(":\\w+")).globalMatch(QLatin1String(sql));
        while (names.hasNext())
            plan.bindValue(names.next().captured(), 1);
        ASSERT_TRUE(plan.exec()) << sql;
        QStringList steps;
        // Column 3 of the explained plan holds the readable description of a step.
        while (plan.next())
            steps << plan.value(3).toString();
        const QString text = steps.join(u'\n');
        EXPECT_TRUE(text.contains(QStringLiteral("USING INDEX")) ||
                    text.contains(QStringLiteral("USING COVERING INDEX")))
            << sql << '\n'
            << qPrintable(text);
        // "SCAN list USING INDEX" walks the table in index order and is allowed; a bare "SCAN
        // list" reads the whole table and is not.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("SCAN list(?! USING)"))))
            << sql << '\n'
            << qPrintable(text);
        // SQLite names a temporary B-tree when it has to sort, which an index in id order avoids.
        EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE"))) << sql << '\n' << qPrintable(text);
    }
}

TEST(Database, ARowReadByIdIsAlwaysTheCommittedOne)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    // "-" stands for a row that was not found, so a missing row and a wrong title both show in the
    // comparison.
    const auto titleOf = [](const QString &id) {
        QSqlRecord row;
        return ReadRowById(DM->FconnData(), "list", id, &row) == RowLookup::Found
                   ? row.value("title").toString()
                   : QStringLiteral("-");
    };
    ASSERT_TRUE(QSqlQuery(DM->FconnData()).exec(QStringLiteral("insert into list(id,title) values(1,'a')")));
    EXPECT_EQ(titleOf(QStringLiteral("1")), QStringLiteral("a"));
    EXPECT_EQ(titleOf(QStringLiteral("2")), QStringLiteral("-"));
    // Written by another connection: the kept statement holds no snapshot of its own.
    ASSERT_TRUE(folder.exec(folder.dataDb(), QStringLiteral("update list set title='b' where id=1")));
    EXPECT_EQ(titleOf(QStringLiteral("1")), QStringLiteral("b"));
    // The connection closed and opened again behind the module's back, then through it.
    QSqlDatabase::database(DM->dataConnectionName(), false).close();
    EXPECT_EQ(titleOf(QStringLiteral("1")), QStringLiteral("b"));
    ASSERT_TRUE(DM->ConnectDataDb());
    EXPECT_EQ(titleOf(QStringLiteral("1")), QStringLiteral("b"));
    // Another connection's statement is never kept.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    other.setDatabaseName(folder.dataDb());
    ASSERT_TRUE(other.open());
    // The module hands out its kept statement for its own connection only. For a foreign one it
    // returns null, and ReadRowById must find the row without it.
    EXPECT_EQ(DM->rowByIdQuery(other, "list"), nullptr);
    QSqlRecord row;
    EXPECT_EQ(ReadRowById(other, "list", QStringLiteral("1"), &row), RowLookup::Found);
    other.close();
    // Drops the handle before the connection is removed; Qt warns about a connection still in use
    // otherwise.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

// A file's views, triggers and defaults can call no function with side effects on any connection of the
// program: the two of the data module (above), private ones, picked files, and any opened later.
TEST(Database, NoConnectionTrustsTheSchemaOfItsFile)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    // A failed query gives -1, so a broken connection cannot pass for one with the setting at 0.
    const auto trusted = [](const QSqlDatabase &db) {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("pragma trusted_schema")) && query.next() ? query.value(0).toInt()
                                                                                   : -1;
    };
    EXPECT_TRUE(withPrivateConnection(folder.baseDb(), [&](QSqlDatabase &db) { return trusted(db) == 0; }));
    {
        const PickedDatabase picked(folder.dataDb());
        ASSERT_TRUE(picked.isOpen());
        EXPECT_EQ(trusted(picked.database()), 0);
    }
    {
        // The inner block ends this handle's life before removeDatabase is called below.
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        plain.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(plain.open());
        EXPECT_EQ(trusted(plain), 0) << "a connection made without the program's helpers";
        plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
}

// The databases hold login cookies and sealed passwords: made for their owner only, whatever the umask,
// and made so again at start when others may read or write them.
TEST(Database, TheDatabasesAreTheirOwnersOnly)
{
    QTemporaryDir dir;
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    const auto openToOthers = [&](const QString &path) { return bool(QFile::permissions(path) & others); };
    // With a mask of 0 the system takes away no permission bits, so the modes seen below come from
    // the creating code alone. The mask belongs to the whole process and is put back right after.
    const mode_t umaskWas = ::umask(0);
    ASSERT_TRUE(
        CreateSettingsDatabase(dir.filePath(QStringLiteral("ov.sdb")),
                               QStringLiteral("create table base (id integer primary key, softver);")));
    ASSERT_TRUE(CreateDataDatabase(dir.filePath(QStringLiteral("data.sdb"))));
    ::umask(umaskWas);
    for (const char *name : {"ov.sdb", "data.sdb"}) {
        // Without the bits of group and others, reading and writing must remain for the owner. Qt
        // reports the current user's rights as separate bits, hence the two User flags.
        EXPECT_EQ(QFile::permissions(dir.filePath(QLatin1String(name))) & ~others,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
            << name;
        EXPECT_FALSE(openToOthers(dir.filePath(QLatin1String(name)))) << name;
    }
    EXPECT_TRUE(KeepDatabasesPrivate(dir.path()).isEmpty()) << "private files need no repair";

    // file is the one whose mode is widened and repaired the database named for it. A journal file
    // is reported under its database: "data.sdb-wal" gives "data.sdb".
    struct Case
    {
        const char *file;
        QFile::Permissions extra;
        const char *repaired; // the database named, or nothing
    };
    const Case cases[] = {
        {"ov.sdb", QFile::ReadGroup | QFile::ReadOther, "ov.sdb"},
        {"data.sdb", QFile::WriteGroup, "data.sdb"},
        {"data.sdb-wal", QFile::ReadOther, "data.sdb"},
        {"ov.sdb-journal", QFile::ExeOther, "ov.sdb"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.file));
        if (!QFile::exists(path)) {
            ASSERT_TRUE(writeTestFile(path, "journal"));
        }
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | c.extra));
        // A new sink for each case, so the count of one line below covers this case's warning
        // alone.
        RecordingLogSink log;
        const QStringList repaired = KeepDatabasesPrivate(dir.path());
        // Exactly one entry: the files of earlier cases were repaired in their own turn and must
        // not be named again.
        EXPECT_EQ(repaired, QStringList{dir.filePath(QLatin1String(c.repaired))}) << c.file;
        EXPECT_FALSE(openToOthers(path)) << c.file;
        ReportWidenedDatabaseModes(repaired);
        ASSERT_EQ(log.lines.size(), 1) << c.file;
        EXPECT_EQ(log.lines[0].colour, LogColour::Purple);
        EXPECT_EQ(log.lines[0].text, QStringLiteral("警告：数据库文件的访问权限过宽，已改为仅本人可用：") +
                                         dir.filePath(QLatin1String(c.repaired)));
    }
}

// A link at a database's name, or at one of its journal files', may lead anywhere, a file of the system
// included: the mode repair changes neither it nor what it leads to, makes nothing where a dangling one
// leads, and names it in the work record.
TEST(Database, TheModeRepairLeavesLinksAndOtherFilesAlone)
{
    // dir plays the program folder, and outside holds the files the links lead to, which must stay
    // as they are.
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(
        CreateSettingsDatabase(dir.filePath(QStringLiteral("ov.sdb")),
                               QStringLiteral("create table base (id integer primary key, softver);")));
    ASSERT_TRUE(CreateDataDatabase(dir.filePath(QStringLiteral("data.sdb"))));
    const auto openToAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // Makes a file that everyone may read, so that a mode repair reaching it through a link would
    // show. It checks with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const auto outsideFile = [&](const char *name) {
        const QString path = outside.filePath(QLatin1String(name));
        EXPECT_TRUE(writeTestFile(path, QByteArray("not the program's: ") + name));
        EXPECT_TRUE(QFile::setPermissions(path, openToAll));
        return path;
    };
    struct Case
    {
        const char *name;
        std::function<bool(const QString &at)> make; // puts the thing at the name
        QString outsidePath;                         // what it leads to, if anything
    };
    const QString journal = outsideFile("journal");
    const QString shm = outsideFile("shm");
    const QString shared = outsideFile("shared.sdb");
    const QString hardLinked = outsideFile("hard");
    // Only a path: no file is made there, so the link to it dangles.
    const QString dangling = outside.filePath(QStringLiteral("dangling"));
    // Four symbolic links, one of them dangling, then a hard link and a named pipe. A hard link
    // looks like a plain file, but its mode belongs to the shared file, so changing it here would
    // change the one outside too. A pipe may block whoever opens it. The real data.sdb is removed
    // first to free its name for the link.
    const Case cases[] = {
        {"data.sdb-journal", [&](const QString &at) { return QFile::link(journal, at); }, journal},
        {"ov.sdb-shm", [&](const QString &at) { return QFile::link(shm, at); }, shm},
        {"ov.sdb-wal", [&](const QString &at) { return QFile::link(dangling, at); }, dangling},
        {"data.sdb", [&](const QString &at) { return QFile::remove(at) && QFile::link(shared, at); }, shared},
        {"ov.sdb-journal",
         [&](const QString &at) { return ::link(QFile::encodeName(hardLinked), QFile::encodeName(at)) == 0; },
         hardLinked},
        {"data.sdb-wal", [](const QString &at) { return ::mkfifo(QFile::encodeName(at), 0644) == 0; }, {}},
    };
    QStringList expected;
    // The state of each outside file before the repair, keyed by path. The dangling target is
    // recorded too, as missing; the pipe leads nowhere and has no entry.
    QMap<QString, FileState> before;
    for (const Case &c : cases) {
        ASSERT_TRUE(c.make(dir.filePath(QLatin1String(c.name)))) << c.name;
        expected.append(dir.filePath(QLatin1String(c.name)));
        if (!c.outsidePath.isEmpty())
            before.insert(c.outsidePath, FileState::of(c.outsidePath));
    }
    // The one plain file among them is still made private.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("ov.sdb")), openToAll));

    QStringList leftAlone;
    // The two results are separate: the return value names databases whose mode was changed,
    // leftAlone the files that were not touched.
    const QStringList widened = KeepDatabasesPrivate(dir.path(), &leftAlone);
    EXPECT_EQ(widened, QStringList{dir.filePath(QStringLiteral("ov.sdb"))});
    // The order of the names is no part of the rule, so both lists are sorted before they are
    // compared.
    std::sort(leftAlone.begin(), leftAlone.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(leftAlone, expected);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(FileState::of(it.key()), it.value()) << qPrintable(it.key());
    // Opening a dangling link for writing could create its target, so the target must still be
    // missing.
    EXPECT_FALSE(FileState::of(dangling).exists);

    RecordingLogSink log;
    ReportDatabaseFilesLeftAlone(leftAlone);
    // One line for each file, in the order of the list passed in, so the first line names the
    // first entry.
    ASSERT_EQ(log.lines.size(), leftAlone.size());
    EXPECT_EQ(log.lines[0].colour, LogColour::Purple);
    EXPECT_EQ(log.lines[0].text,
              QStringLiteral("警告：数据库文件是链接或特殊文件，未改动其访问权限：") + leftAlone[0]);
}
