// Version comparison and the upgrade of an older settings database.
#include "engine/data/dbschema.h"
#include "engine/data/dbversion.h"
#include "engine/data/secretstore.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "support/programfolder.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {
// Schema and every row of a database file, read through a private connection.
QStringList dumpDatabase(const QString &path)
{
    // Each entry is the sql of one schema object or one row as table:value|value, so two dumps
    // match only if schema, rows and row order match. An index SQLite made itself has no sql and
    // gives an empty entry.
    QStringList dump;
    const bool opened = withPrivateConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery master(db);
        // sqlite_master also lists SQLite's own tables, so where sqlite_sequence exists the
        // autoincrement counters are dumped too. Sorting by name keeps the result independent of
        // the order in which objects were created.
        master.exec(QStringLiteral("select type, name, sql from sqlite_master order by name"));
        QStringList tables;
        while (master.next()) {
            dump.append(master.value(2).toString());
            if (master.value(0).toString() == QLatin1String("table"))
                tables.append(master.value(1).toString());
        }
        for (const QString &table : tables) {
            QSqlQuery rows(db);
            rows.exec(QStringLiteral("select * from \"%1\" order by rowid").arg(table));
            while (rows.next()) {
                // NULL is written as a word to keep it apart from an empty string: a plan row of
                // 1, NULL and '' becomes plan:1|NULL|.
                QStringList values;
                for (int i = 0; i < rows.record().count(); ++i)
                    values.append(rows.value(i).isNull() ? QStringLiteral("NULL") : rows.value(i).toString());
                dump.append(table + u':' + values.join(u'|'));
            }
        }
        return true;
    });
    return opened ? dump : QStringList{QStringLiteral("cannot open")};
}

// Reads through the data module's connection. A failed query or an empty result gives a text that
// names the statement; this text is not null, so a missing row cannot pass for a NULL column.
QVariant scalar(const QString &sql)
{
    QSqlQuery query(DM->FConnbase());
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<no row: %1>").arg(sql);
    return query.value(0);
}
} // namespace

TEST(Version, Split)
{
    // Missing parts are filled with 0 up to four, but a part that is there and empty stays empty.
    // An empty version therefore has one empty part followed by three zeros.
    EXPECT_EQ(SplitVersion(QStringLiteral("3.0.13")), QStringList({"3", "0", "13", "0"}));
    EXPECT_EQ(SplitVersion(QStringLiteral("3..1")), QStringList({"3", "", "1", "0"}));
    EXPECT_EQ(SplitVersion(QString()), QStringList({"", "0", "0", "0"}));
}

TEST(Version, Compare)
{
    struct Case
    {
        const char *a;
        const char *b;
        int sign;
    };
    const Case cases[] = {
        {"3.0.13", "3.0.9", 1}, // parts compare as numbers, not as text
        {"3.0.9", "3.0.13", -1}, {"3.0.13", "3.0.13", 0}, {"3.0", "3.0.0.0", 0},
        {"3.1", "3.0.99", 1},    {"3.0.13", "", 1}, // an empty part: text comparison
        {"3.0.1a", "3.0.1", 1},  {"3.0.a", "3.0.b", -1},  {"10.0", "9.0", 1},
    };
    for (const Case &c : cases) {
        const int result = CompareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Reduces the result to -1, 0 or 1, since only its sign matters here: 4 gives 1 - 0 = 1,
        // and -4 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Upgrade, KeepsRowsDropsGoneColumnsAndFillsNewOnes)
{
    TestProgramFolder folder(TestProgramFolder::OldVersion | TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    // Plan 8 and intermediate rule 6 were deleted before the upgrade: their ids stay used.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("insert into plan (id, name) values (8, 'gone');"
                                                            "delete from plan where id=8;"
                                                            "insert into rule_key (id) values (6);"
                                                            "delete from rule_key where id=6;")));
    ASSERT_TRUE(CheckDbVersion());
    EXPECT_EQ(runState().ProductVersion, 7);

    EXPECT_EQ(scalar(QStringLiteral("select softver from base")).toString(), QStringLiteral("3.0.13"));
    EXPECT_EQ(scalar(QStringLiteral("select userAgent from base")).toString(),
              QStringLiteral("OldAgent/1.0"));
    EXPECT_EQ(scalar(QStringLiteral("select trymax from base")).toInt(), 4);
    // An explicit NULL in an insert is stored as NULL; SQLite applies a column default only when
    // the insert leaves the column out.
    EXPECT_TRUE(scalar(QStringLiteral("select readtimeout from base")).isNull()); // copied as it was
    EXPECT_EQ(scalar(QStringLiteral("select configs from base")).toString(), QStringLiteral("{}"));
    EXPECT_EQ(scalar(QStringLiteral("select delaytime from base")).toInt(), 30); // new column: schema default

    EXPECT_EQ(scalar(QStringLiteral("select group_concat(g_name, ',') from glist")).toString(),
              QStringLiteral("默认分组,plans"));
    // Rows keep their ids and are not renumbered: the gap between 1 and 3 stays, and the deleted 8
    // does not come back.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(id || ':' || name, ',') from plan")).toString(),
              QStringLiteral("1:新闻计划,3:night"));
    EXPECT_EQ(scalar(QStringLiteral("select samefile from plan where id=1")).toInt(), 1);
    EXPECT_TRUE(scalar(QStringLiteral("select plandelay from plan where id=3")).isNull());
    // The semicolon and the double quotes inside the value must come through the copy unchanged.
    EXPECT_EQ(scalar(QStringLiteral("select lgcookies from rule_c where id=5")).toString(),
              QStringLiteral("a=1; b=\"2\""));
    EXPECT_EQ(scalar(QStringLiteral("select configs from rule_c where id=5")).toString(),
              QStringLiteral("{\"k\":1}"));
    EXPECT_EQ(scalar(QStringLiteral("select synword from rule_key where id=2")).toString(),
              QStringLiteral("a=b"));
    // A password stored in the clear comes out sealed, and opens to what it was.
    const QString sealed = scalar(QStringLiteral("select FTPpsw from rule_post where id=9")).toString();
    EXPECT_TRUE(SecretStore::isProtected(sealed)) << sealed.toStdString();
    EXPECT_EQ(SecretStore::unprotect(sealed), QStringLiteral("it's secret"));
    EXPECT_EQ(scalar(QStringLiteral("select FTPport from rule_post where id=9")).toInt(), 21);

    // indexOf gives -1 for a field the record does not have, so a negative result means the column
    // is gone.
    EXPECT_LT(DM->FConnbase().record(QStringLiteral("plan")).indexOf(QStringLiteral("oldplancol")), 0);
    // An underscore in LIKE stands for any one character, so it is escaped to match itself. The
    // pattern finds names such as _plan_old, the tables moved aside during an upgrade, and none
    // may remain.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from sqlite_master where name like '\\_%\\_old' escape '\\'"))
            .toInt(),
        0);
    // A new row continues after every id the old table ever gave out.
    QSqlQuery insert(DM->FConnbase());
    // The highest id left in plan is 3, so counting on from the rows would give 4. The deleted 8
    // has to count as well, which makes the new id 9; for rule_key the deleted 6 leads to 7 in the
    // same way.
    ASSERT_TRUE(insert.exec(QStringLiteral("insert into plan (name) values ('new')")));
    EXPECT_EQ(insert.lastInsertId().toInt(), 9);
    ASSERT_TRUE(insert.exec(QStringLiteral("insert into rule_key (name) values ('new')")));
    EXPECT_EQ(insert.lastInsertId().toInt(), 7);
    ASSERT_TRUE(insert.exec(QStringLiteral("insert into glist (g_name) values ('new')")));
    EXPECT_EQ(insert.lastInsertId().toInt(), 3);

    // Now current: a second check changes nothing.
    DM->closeBase();
    const QStringList before = dumpDatabase(folder.baseDb());
    ASSERT_TRUE(CheckDbVersion());
    DM->closeBase();
    EXPECT_EQ(dumpDatabase(folder.baseDb()), before);
}

TEST(Upgrade, CopyBackStatementListsTheSharedColumns)
{
    TestProgramFolder folder(TestProgramFolder::OldVersion | TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    QSqlDatabase db = DM->FConnbase();
    // Sets up the state in the middle of an upgrade: the old rows wait in _plan_old while a new,
    // empty plan stands beside it.
    QSqlQuery(db).exec(QStringLiteral("ALTER TABLE plan RENAME TO _plan_old"));
    QSqlQuery(db).exec(QStringLiteral("CREATE TABLE plan (id INTEGER PRIMARY KEY, NAME TEXT, g_id INTEGER, "
                                      "rulecj INTEGER, plandelay INTEGER, istime BOOLEAN, extra TEXT)"));
    // Column names match without regard to case: NAME in the new table pairs with name in the old
    // one, and the statement spells it name. The column extra has no partner in the old table and
    // is left out, so copied rows get its default.
    EXPECT_EQ(BuildCopyBackSql(QStringLiteral("plan"), db),
              QStringLiteral("INSERT INTO \"main\".\"plan\" (id,name,g_id,rulecj,plandelay,istime) SELECT "
                             "id,name,g_id,rulecj,plandelay,istime FROM \"main\".\"_plan_old\";"));
}

TEST(Upgrade, FailureLeavesTheDatabaseExactlyAsItWas)
{
    struct Case
    {
        const char *name;
        QByteArray script; // null: no ovmain.sql at all
    };
    // The cases stop the upgrade at different points. In the first, one table has already been
    // created when the next statement fails. In the second, the schema runs through, but the old
    // base row has trymax 4 and the new table demands less than 3, so the copy is refused. In the
    // third there is no script to run.
    const Case cases[] = {
        {"script fails half-way",
         "CREATE TABLE base (id INTEGER PRIMARY KEY, softver TEXT);\nTHIS IS NOT SQL;"},
        {"copy violates the new schema",
         "CREATE TABLE base (id INTEGER PRIMARY KEY, softver TEXT, trymax INTEGER CHECK (trymax < 3));"
         "CREATE TABLE glist (g_id INTEGER PRIMARY KEY); CREATE TABLE plan (id INTEGER PRIMARY KEY);"
         "CREATE TABLE rule_c (id INTEGER PRIMARY KEY); CREATE TABLE rule_key (id INTEGER PRIMARY KEY);"
         "CREATE TABLE rule_post (id INTEGER PRIMARY KEY);"},
        {"no schema script", QByteArray()},
    };
    for (const Case &c : cases) {
        TestProgramFolder folder(TestProgramFolder::OldVersion);
        ASSERT_TRUE(folder.isValid());
        // Removed for every case, so a null script leaves the folder without a schema file.
        // Otherwise the case's script takes its place, and the QFile flushes and closes it at the
        // end of its block, before the upgrade reads it.
        QFile::remove(folder.schemaScript());
        if (!c.script.isNull()) {
            QFile script(folder.schemaScript());
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(c.script);
        }
        const QStringList before = dumpDatabase(folder.baseDb());
        {
            // This block has its own data module, which is gone before the second dump is taken.
            TDM dm;
            ASSERT_TRUE(dm.ConnectBaseDb());
            EXPECT_FALSE(CheckDbVersion()) << c.name;
            QSqlDatabase db = dm.FConnbase();
            QString error;
            // CheckDbVersion reports only success or failure, so the upgrade is called again
            // directly to get the error text. The dump after the block therefore covers two failed
            // attempts in a row.
            EXPECT_FALSE(UpgradeDatabase(db, &error)) << c.name;
            EXPECT_FALSE(error.isEmpty()) << c.name;
        }
        EXPECT_EQ(dumpDatabase(folder.baseDb()), before) << c.name;
    }
}

TEST(Upgrade, LeftoverOldTablesAreDroppedAtStart)
{
    // An older version could be ended between its commit and the drop of the moved tables.
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    // One leftover table holds a row and the other is empty; both must go, whether or not anything
    // is stored in them.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("create table _plan_old (id integer, name text);"
                                                            "insert into _plan_old values (1, 'old');"
                                                            "create table _rule_c_old (id integer);")));
    ASSERT_TRUE(CheckDbVersion());
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from sqlite_master where name like '\\_%\\_old' escape '\\'"))
            .toInt(),
        0);
    // The live plan table differs from the leftover only by the underscore and the suffix, and it
    // must survive the cleanup.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_master where name='plan'")).toInt(), 1);
}

TEST(Upgrade, MissingBaseRowOrTableUpgrades)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(
        folder.exec(folder.baseDb(), QStringLiteral("delete from base; insert into glist (g_name, g_type) "
                                                    "values ('g', 'cj');")));
    // With no row in base there is no stored version to compare, yet the check must succeed. The
    // glist row is kept, and the check does not put a row back into base.
    ASSERT_TRUE(CheckDbVersion());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from glist")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from base")).toInt(), 0);
}

// The limits, counts, code page and watermark values that new rows get changed; an upgrade copies what the
// rows had stored.
TEST(Upgrade, StoredLimitsAndCodePagesStayAsTheyWere)
{
    TestProgramFolder folder(TestProgramFolder::OldVersion | TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    // SQLite gives existing rows the default of an added column, so the old rows now hold 0 or an
    // empty text in these columns. The upgrade must carry over these values and not replace them
    // with the defaults of the new schema.
    ASSERT_TRUE(folder.exec(folder.baseDb(),
                            QStringLiteral("alter table rule_c add column len_t INTEGER DEFAULT 0;"
                                           "alter table rule_c add column lentl INTEGER DEFAULT 0;"
                                           "alter table rule_c add column urlattr TEXT DEFAULT '';"
                                           "alter table rule_c add column getall BOOLEAN DEFAULT 0;"
                                           "alter table rule_c add column getnum INTEGER DEFAULT 0;"
                                           "alter table rule_c add column subpagemax INTEGER DEFAULT 0;"
                                           "alter table rule_key add column imgwz INTEGER DEFAULT 0;"
                                           "alter table rule_key add column imgalpha INTEGER DEFAULT 0;"
                                           "alter table rule_key add column logow REAL DEFAULT 0;"
                                           "alter table rule_key add column logoh REAL DEFAULT 0;"
                                           "alter table rule_post add column Len_t_l INTEGER DEFAULT 0;"
                                           "alter table rule_post add column len_c_l INTEGER DEFAULT 0;"
                                           "alter table rule_post add column codepage INTEGER DEFAULT 0;")));
    ASSERT_TRUE(CheckDbVersion());
    // Joining with || gives NULL as soon as one operand is NULL, so a single lost value would
    // empty the whole text and fail the comparison. quote() makes the empty urlattr visible as ''.
    EXPECT_EQ(
        scalar(QStringLiteral("select len_t||','||lentl||','||quote(urlattr)||','||getall||','||getnum||"
                              "','||subpagemax from rule_c where id=5"))
            .toString(),
        QStringLiteral("0,0,'',0,0,0"));
    // logow and logoh are REAL columns, and SQLite turns their zero into the text 0.0, unlike the
    // integer columns before them.
    EXPECT_EQ(
        scalar(QStringLiteral("select imgwz||','||imgalpha||','||logow||','||logoh from rule_key where id=2"))
            .toString(),
        QStringLiteral("0,0,0.0,0.0"));
    EXPECT_EQ(scalar(QStringLiteral("select Len_t_l||','||len_c_l||','||codepage from rule_post where id=9"))
                  .toString(),
              QStringLiteral("0,0,0"));
}
