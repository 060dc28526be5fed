/*
 * Checks the loaders that turn one database row into a rule or plan record, and the functions that
 * then decide whether the record can be used. Most tests insert a row through addRow, load it by
 * the returned id and compare the fields: trimming, defaults for null or unreadable columns, and
 * values taken from JSON text. The check functions return 0 or the code of the first problem found
 * and put a message in errmsg; some of them run on records filled by hand. Loaders also depend on
 * global settings, a key folder and the random generator, which the fixture sets anew for each
 * test.
 */
#include "engine/data/loaders.h"

#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/text/json.h"
#include "engine/text/random.h"
#include "engine/text/text.h"
#include "support/programfolder.h"
#include "support/rows.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Gives each test its own program folder with a data module, through which the loaders reach the
// database, and a separate temporary folder for the key that protects passwords.
class LoadersTest : public ::testing::Test
{
protected:
    // BaseSettings is global and some tests change it, so it goes back to its defaults here;
    // otherwise istrimrule or delaytime set by one test would alter the results of the next. The
    // fixed seed makes random picks repeat from run to run.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        SecretStore::setKeyFolder(m_keys.path());
        BaseSettings = TRDATABASE();
        seedRandomGenerator(7);
    }
    // The key folder setting is global too and would otherwise still name a temporary folder that
    // is deleted together with the fixture.
    void TearDown() override { SecretStore::setKeyFolder(QString()); }

    // Returns the new id as text, the form the loaders take. Columns that are not named get the
    // defaults of the schema.
    QString addRow(const QString &table, const QVariantMap &values)
    {
        const int id = insertTestRow(DM->FConnbase(), table, values);
        EXPECT_GT(id, 0) << table.toStdString();
        return QString::number(id);
    }
    // Makes the next load from this table fail in the database itself, as opposed to finding no
    // row.
    void dropTable(const char *table)
    {
        QSqlQuery query(DM->FConnbase());
        ASSERT_TRUE(query.exec(QStringLiteral("drop table ") + QLatin1String(table)));
    }

    TestProgramFolder m_folder{TestProgramFolder::WithDataModule};
    QTemporaryDir m_keys;
};

TEST_F(LoadersTest, CollectionRuleColumnsAndConfigs)
{
    BaseSettings.userAgent = QStringLiteral("default agent");
    const QString id =
        addRow(QStringLiteral("rule_c"),
               {{"name", "  新闻  "},
                {"Urllist", " HTTP:// "},
                {"RLlist", "  <li><%title%></li>  "},
                {"Urlfile", "http://site.test/ "},
                {"URLlogin", " http://"},
                {"urlattr", " src\r\nhref\nlowsrc "},
                {"filedownsign", " down.php?id=\r\nget(1) "},
                {"getnum", -4},
                {"charset", 1},
                {"usercodepage", "950"},
                {"subpagestep", "not a number"},
                {"zhengliitem", "x"},
                {"configs", R"({"syncookies":"1","containheader":false,"mlistpages":"[{\"NAME\":\"a\"}]",)"
                            R"("useragents":"  agent one\r\nagent two  ","pageconfig":"{\"p\":{}}"})"}});
    TRDataCj rule;
    ASSERT_TRUE(LoadCjRule(rule, id));
    EXPECT_TRUE(rule.have);
    EXPECT_EQ(rule.name, QStringLiteral("新闻"));
    // An address that is only the scheme counts as not filled in, whatever its case, so
    // CheckCjRule below reports a missing list address.
    EXPECT_EQ(rule.Urllist, QString());
    EXPECT_EQ(rule.RLlist, QStringLiteral("  <li><%title%></li>  ")) << "kept as stored without istrimrule";
    EXPECT_EQ(rule.Urlfile, QStringLiteral("http://site.test/"));
    EXPECT_EQ(rule.URLlogin, QStringLiteral(" http://")) << "the login URL is compared untrimmed";
    // The lines become alternatives of one pattern: both kinds of line break turn into a bar and
    // the outer spaces go.
    EXPECT_EQ(rule.urlattr, QStringLiteral("src|href|lowsrc"));
    // These lines are joined in the same way, but characters with a meaning in regular expressions
    // are escaped first, so down.php?id= matches only that literal text.
    EXPECT_EQ(rule.filedownsign, QStringLiteral("down\\.php\\?id=|get\\(1\\)"));
    // A negative count is raised to 0, and the text given for subpagestep also ends as 0.
    EXPECT_EQ(rule.getnum, 0);
    EXPECT_EQ(rule.codepage, 950);
    EXPECT_EQ(rule.subpagestep, 0);
    // The JSON holds the text "1" here, which still reads as true.
    EXPECT_TRUE(rule.syncookies);
    EXPECT_FALSE(rule.containheader);
    EXPECT_TRUE(rule.ismlist);
    // The row brings its own pageconfig, so nothing has to be built from the older columns.
    EXPECT_FALSE(rule.isupdatejson);
    EXPECT_EQ(rule.pageconfig, QStringLiteral("{\"p\":{}}"));
    // The loader picks a line of the list and leaves the settings to the caller.
    EXPECT_TRUE(rule.pickedUserAgent == QStringLiteral("agent one") ||
                rule.pickedUserAgent == QStringLiteral("agent two"))
        << rule.pickedUserAgent.toStdString();
    // The picked agent is kept in the rule, so loading one rule does not change the agent used by
    // everything else.
    EXPECT_EQ(BaseSettings.userAgent, QStringLiteral("default agent"));

    EXPECT_EQ(CheckCjRule(rule, QStringLiteral("方案A")), 2);
    EXPECT_EQ(rule.errmsg, QStringLiteral("采集规则（新闻）的“列表网址”未填，请修改！"));

    // The same row is loaded again with the setting on, and now the outer spaces of RLlist go as
    // well.
    BaseSettings.istrimrule = true;
    ASSERT_TRUE(LoadCjRule(rule, id));
    EXPECT_EQ(rule.RLlist, QStringLiteral("<li><%title%></li>"));
}

TEST_F(LoadersTest, OlderCollectionRuleGetsItsPageConfiguration)
{
    const QVariantMap older = {{"name", "旧规则"},
                               {"pagesname", "内容页"},
                               {"pagesitem", "<@内容页@>标题\r\n正文<@/内容页@>"},
                               {"userpararule", "<@正文@><%content%><@/正文@>"},
                               {"zhengliitem", "<[标题]>|<[文章网址]>"}};
    // Three ways of having no page configuration: an empty member in valid JSON, text that is no
    // JSON, and a null column. Each one must lead to the same conversion.
    for (const QVariant &configs :
         {QVariant(R"({"syncookies":true,"pageconfig":""})"), QVariant("not json"), QVariant()}) {
        QVariantMap values = older;
        values.insert(QStringLiteral("configs"), configs);
        TRDataCj rule;
        ASSERT_TRUE(LoadCjRule(rule, addRow(QStringLiteral("rule_c"), values)))
            << configs.toString().toStdString();
        // Tells the caller that pageconfig was built while loading and did not come from the row.
        EXPECT_TRUE(rule.isupdatejson);
        // The placeholders change to their newer names: <[标题]> becomes <[列表标题]>, and <[文章网址]>
        // becomes <[列表文章网址]>.
        EXPECT_EQ(rule.zhengliitem, QStringLiteral("<[列表标题]>|<[列表文章网址]>"));
        Json pages;
        ASSERT_TRUE(JsonText::parseObject(rule.pageconfig, &pages));
        // pagesname gives the page and each line of pagesitem an item. The rule of 正文 comes from
        // the block of that name in userpararule, and 标题 gets the first entry of zhengliitem as
        // its rulefix.
        EXPECT_EQ(pages.at("内容页").at("items").at("标题").at("rulefix"), "<[列表标题]>");
        EXPECT_EQ(pages.at("内容页").at("items").at("正文").at("rule"), "<%content%>");
        EXPECT_FALSE(rule.ismlist);
        EXPECT_EQ(rule.pickedUserAgent, QString()); // no list, no pick
    }
}

TEST_F(LoadersTest, CollectionRuleChecks)
{
    // Filled by hand so that each case changes just the fields it is about. The list address is
    // set, since an empty one would end the check with code 2 before the later conditions are
    // reached.
    TRDataCj rule;
    rule.have = true;
    rule.name = QStringLiteral("规则");
    rule.Urllist = QStringLiteral("http://site.test/list");
    struct Case
    {
        bool have;
        QString rllist, rllisttitle, pageconfig;
        int code;
        QString message;
    };
    // Code 3 needs both RLlist and RLlisttitle to be empty: the third case has only a title rule
    // and the fourth only a list rule, and both get past that check.
    const Case cases[] = {
        {false, {}, {}, {}, 1, QStringLiteral("未找到方案 方案A 所选择的采集规则！")},
        {true,
         {},
         {},
         QStringLiteral("{}"),
         3,
         QStringLiteral("采集规则（规则）的“列表分析规则”未填，请修改！")},
        {true,
         {},
         QStringLiteral("<%title%>"),
         QStringLiteral("{bad"),
         4,
         QStringLiteral("采集规则（规则）的采集页或数据项配置无效，请修改！")},
        {true, QStringLiteral("<a>"), {}, QStringLiteral("{}"), 0, QString()},
        // Nested deeper than any page configuration: invalid, not a crash.
        {true,
         QStringLiteral("<a>"),
         {},
         QStringLiteral("{\"p\":") + QStringLiteral("[").repeated(20000) +
             QStringLiteral("]").repeated(20000) + u'}',
         4,
         QStringLiteral("采集规则（规则）的采集页或数据项配置无效，请修改！")},
    };
    for (const Case &c : cases) {
        rule.have = c.have;
        rule.RLlist = c.rllist;
        rule.RLlisttitle = c.rllisttitle;
        rule.pageconfig = c.pageconfig;
        // Cleared on each pass, so the case that succeeds also shows that no message is written.
        rule.errmsg.clear();
        EXPECT_EQ(CheckCjRule(rule, QStringLiteral("方案A")), c.code) << c.message.toStdString();
        EXPECT_EQ(rule.errmsg, c.message);
    }
}

TEST_F(LoadersTest, IntermediateRuleSynonymDraw)
{
    // Five pairs with mixed line breaks, then a line holding one space. That last line must not
    // count as a pair.
    const QString five = QStringLiteral("a=1\r\nb=2\nc=3\r\nd=4\r\ne=5\r\n \r\n");
    struct Case
    {
        int usenum;
        int lines;
    };
    // A number from 1 to 4 would draw that many lines. 5 asks for all there are, 9 for more than
    // there are and 0 for no limit, and these three keep the whole list.
    for (const Case c : {Case{2, 2}, Case{5, 5}, Case{0, 5}, Case{9, 5}}) {
        TRDataKey rule;
        ASSERT_TRUE(LoadKeyRule(rule, addRow(QStringLiteral("rule_key"),
                                             {{"name", " 中间 "}, {"synword", five}, {"usenum", c.usenum}})));
        QStringList lines = SplitLines(rule.synword, Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), c.lines) << c.usenum;
        // removeDuplicates returns how many entries it took out, so 0 means that no line was drawn
        // twice.
        EXPECT_EQ(lines.removeDuplicates(), 0);
        // A drawn list is put together anew and ends each line with CR LF. A complete list keeps
        // its line breaks as stored and only loses the blank end.
        if (c.usenum == 2)
            EXPECT_TRUE(rule.synword.endsWith(QStringLiteral("\r\n")));
        else
            EXPECT_EQ(rule.synword, QStringLiteral("a=1\r\nb=2\nc=3\r\nd=4\r\ne=5")) << c.usenum;
        EXPECT_EQ(rule.name, QStringLiteral(" 中间 "));
        EXPECT_EQ(rule.wordsplit, QStringLiteral("="));
    }
    TRDataKey rule;
    ASSERT_TRUE(LoadKeyRule(
        rule, addRow(QStringLiteral("rule_key"), {{"configs", R"({"imgwzrandom":"x"})"}, {"logow", 0.5}})));
    EXPECT_TRUE(rule.imgwzrandom);
    EXPECT_FLOAT_EQ(rule.logow, 0.5f);
    // The same record is used again and imgwzrandom was true before. The configs text is an array
    // and not an object, so the field has to fall back to false and not keep its old value.
    ASSERT_TRUE(LoadKeyRule(rule, addRow(QStringLiteral("rule_key"), {{"configs", "[true]"}})));
    EXPECT_FALSE(rule.imgwzrandom);
    EXPECT_EQ(CheckKeyRule(rule, QStringLiteral("P")), 0);
}

TEST_F(LoadersTest, PublishingRuleColumnsPasswordsAndJson)
{
    // FTPpsw and userlist are stored in protected form and must come out readable, while
    // ftpproxypwd holds plain text, as older rows do, and must pass through unchanged.
    const QString protectedPassword = SecretStore::protect(QStringLiteral("ftp-secret"));
    const QString protectedAccounts = SecretStore::protect(QStringLiteral("u1=p1\r\nu2=p2"));
    const QString id = addRow(QStringLiteral("rule_post"),
                              {{"name", "发布 "},
                               {"URLpost", " http://site.test/post.php "},
                               {"URLchk", "Http://"},
                               {"Len_t_s", -5},
                               {"Len_t_l", QVariant()},
                               {"len_c_l", "abc"},
                               {"Len_c_s", qint64(-9999999999)},
                               {"pcontent", " body "},
                               {"FTPport", QVariant()},
                               {"FTPpasv", 0},
                               {"FTPpsw", protectedPassword},
                               {"ftpproxypwd", "older plain"},
                               {"userlist", protectedAccounts},
                               {"codepage", 936},
                               {"TransLang", R"({"slang":"zh","dlang":"en","items":"标题\r\n正文"})"},
                               {"TransParas", "a\r\nb"},
                               {"postreferer", " http://ref.test/ "},
                               {"configs", R"({"filesubpath":"up/","useftps":"1","syncookies":true})"}});
    TRDataPost rule;
    ASSERT_TRUE(LoadPostRule(rule, id));
    EXPECT_EQ(rule.name, QStringLiteral("发布 "));
    EXPECT_EQ(rule.URLpost, QStringLiteral("http://site.test/post.php"));
    EXPECT_EQ(rule.URLchk, QString());
    // A negative limit loses its sign, so -5 becomes 5. A null or a text that is no number gives
    // the default of that column instead: 200 for Len_t_l and 5000 for len_c_l.
    EXPECT_EQ(rule.Len_t_s, 5);
    EXPECT_EQ(rule.Len_t_l, 200);
    EXPECT_EQ(rule.Len_c_l, 5000);
    EXPECT_EQ(rule.Len_c_s, 9999999999) << "the limits are wider than 32 bits";
    // The row sets no reply field, so the trimmed name from pcontent is used for it.
    EXPECT_EQ(rule.replyfield, QStringLiteral("body"));
    EXPECT_EQ(rule.prlyno, QStringLiteral("replyno"));
    EXPECT_EQ(rule.FTPport, 21);
    EXPECT_EQ(rule.ftpproxyport, 80);
    // The row stores 0, but useftps in the configs overrides it, so the configs have to be taken
    // into account before this value is final.
    EXPECT_EQ(rule.FTPpasv, 1) << "FTPS runs passive";
    EXPECT_EQ(rule.FTPpsw, QStringLiteral("ftp-secret"));
    EXPECT_EQ(rule.ftpproxypwd, QStringLiteral("older plain"));
    EXPECT_EQ(rule.userlist, QStringLiteral("u1=p1\r\nu2=p2"));
    EXPECT_EQ(rule.codepage, 936);
    EXPECT_EQ(rule.TransLang_s, QStringLiteral("zh"));
    // Line breaks become commas, and one comma is put at each end, so every entry stands between
    // two commas.
    EXPECT_EQ(rule.TransItems, QStringLiteral(",标题,正文,"));
    EXPECT_EQ(rule.TransParas, QStringLiteral(",a,b,"));
    EXPECT_EQ(rule.postreferer, QString()) << "only a login post keeps its referer";
    EXPECT_EQ(rule.filesubpath, QStringLiteral("up/"));
    EXPECT_TRUE(rule.useftps);
    EXPECT_TRUE(rule.syncookies);

    // Older rows: no JSON, the sub-folder from ymupdir.
    struct Case
    {
        QVariant configs;
        int ymupdir;
        QString filesubpath;
    };
    // Without a usable filesubpath in the configs the number in ymupdir selects the pattern: 3
    // gives year, month and day, 1 gives year and month, and the unknown 9 gives none.
    for (const Case &c :
         {Case{QVariant("broken"), 3, QStringLiteral("<[time=yyyy/mm/dd/]>")},
          Case{QVariant(), 1, QStringLiteral("<[time=yyyy/mm/]>")}, Case{QVariant("[]"), 9, QString()}}) {
        ASSERT_TRUE(
            LoadPostRule(rule, addRow(QStringLiteral("rule_post"),
                                      {{"configs", c.configs}, {"ymupdir", c.ymupdir}, {"TransLang", "x"}})));
        EXPECT_EQ(rule.filesubpath, c.filesubpath) << c.ymupdir;
        // The record was last loaded with useftps on, so this also shows that nothing is carried
        // over from the row before.
        EXPECT_FALSE(rule.useftps);
        // TransLang is no JSON here, so the list of items is empty and only the two outer commas
        // remain.
        EXPECT_EQ(rule.TransItems, QStringLiteral(",,"));
    }
}

TEST_F(LoadersTest, PublishingRuleChecks)
{
    // One record is repaired step by step. Each call must report the next problem in the order
    // record found, post address, title parameter, reply address, so the codes also pin down that
    // order.
    TRDataPost rule;
    rule.name = QStringLiteral("P1");
    EXPECT_EQ(CheckPostRule(rule, QStringLiteral("方案")), 1);
    EXPECT_EQ(rule.errmsg, QStringLiteral("未找到方案 方案 所选择的发布规则！"));
    rule.have = true;
    EXPECT_EQ(CheckPostRule(rule, QStringLiteral("方案")), 2);
    EXPECT_EQ(rule.errmsg, QStringLiteral("发布规则（P1）的“发布网址”未设置，请修改！"));
    rule.URLpost = QStringLiteral("http://s.test/");
    EXPECT_EQ(CheckPostRule(rule, QStringLiteral("方案")), 3);
    EXPECT_EQ(rule.errmsg, QStringLiteral("发布规则（P1）的“标题参数名”未设置，请修改！"));
    rule.ptitle = QStringLiteral("title");
    // The reply address is required only while isreply is on; once it is off again the same record
    // passes.
    rule.isreply = true;
    EXPECT_EQ(CheckPostRule(rule, QStringLiteral("方案")), 4);
    EXPECT_EQ(rule.errmsg, QStringLiteral("发布规则（P1）的“回复网址”未设置，请修改！"));
    rule.isreply = false;
    EXPECT_EQ(CheckPostRule(rule, QStringLiteral("方案")), 0);
}

TEST_F(LoadersTest, PlanDelaysLogsAndChecks)
{
    // Supplies the nextplandelay of 45 expected from the first plan, whose row gives no such value
    // itself.
    BaseSettings.delaytime = 45;
    TRDataPlan plan;
    ASSERT_TRUE(LoadPlan(
        plan, addRow(QStringLiteral("plan"), {{"name", " 方案一 "},
                                              {"rulecj", 1},
                                              {"rulemg", QVariant()},
                                              {"rulepost", 3},
                                              {"plandelay", 30},
                                              {"samefile", QVariant()},
                                              {"autotime", "<@autotime@> 08:00-09:00 <@/autotime@>"},
                                              {"logs", "not json"},
                                              {"configs", R"({"plandelaymax":10,"autorepost":"1"})"}})));
    EXPECT_EQ(plan.name, QStringLiteral("方案一"));
    EXPECT_EQ(plan.plandelaymin, 30);
    // The configs ask for a maximum of 10, below the minimum of 30. It is raised to the minimum,
    // so the range never runs backwards.
    EXPECT_EQ(plan.plandelaymax, 30);
    EXPECT_EQ(plan.nextplandelay, 45);
    EXPECT_TRUE(plan.autorepost);
    EXPECT_EQ(plan.samefile, 1);
    // The surrounding tags are removed first and the spaces inside them after that.
    EXPECT_EQ(plan.autotime, QStringLiteral("08:00-09:00"));
    EXPECT_FALSE(plan.log_use);
    // The logs column is no JSON, so logging stays off and path, size and cycle get their
    // defaults. The path is joined without a separator because path() already ends in one.
    EXPECT_EQ(plan.log_path, m_folder.path() + QStringLiteral("log"));
    EXPECT_EQ(plan.log_maxsize, 100);
    EXPECT_EQ(plan.log_cycle, 2);
    // rulecj is set, so the check gets as far as the null rulemg and reports code 3.
    EXPECT_EQ(CheckPlanRules(plan), 3);
    EXPECT_EQ(plan.errmsg, QStringLiteral("方案（方案一）的“中间规则”未设置，请修改！"));

    // Loads a second row into the same record. Its configs are broken but its logs are valid,
    // which shows that the two columns are parsed independently of each other.
    ASSERT_TRUE(LoadPlan(plan, addRow(QStringLiteral("plan"),
                                      {{"plandelay", QVariant()},
                                       {"ymdir", 2},
                                       {"configs", "{bad"},
                                       {"logs", R"({"use":true,"type":"2","path":"/var/x","maxsize":5,)"
                                                R"("data_post":1})"}})));
    EXPECT_EQ(plan.plandelaymin, 30);
    EXPECT_EQ(plan.plandelaymax, 30);
    EXPECT_EQ(plan.nextplandelay, 0);
    // ymdir selects the sub-folder pattern when the configs give none; 2 stands for year and month
    // together, then the day.
    EXPECT_EQ(plan.filesubpath, QStringLiteral("<[time=yyyymm/dd/]>"));
    EXPECT_TRUE(plan.log_use);
    // The type is stored as text and still read as a number, as data_post is read as a flag from
    // 1.
    EXPECT_EQ(plan.log_type, 2);
    EXPECT_EQ(plan.log_path, QStringLiteral("/var/x"));
    EXPECT_EQ(plan.log_maxsize, 5);
    EXPECT_TRUE(plan.log_datapost);
    // This row sets no rules at all, and the collection rule is the first one reported. Its name
    // is empty too, so the brackets in the message are empty.
    EXPECT_EQ(CheckPlanRules(plan), 2);
    EXPECT_EQ(plan.errmsg, QStringLiteral("方案（）的“采集规则”未设置，请修改！"));

    TRDataPlan missing;
    EXPECT_FALSE(LoadPlan(missing, QStringLiteral("999")));
    // After a failed load the check gives code 1 before it looks at any rule.
    EXPECT_EQ(CheckPlanRules(missing), 1);
    EXPECT_EQ(missing.errmsg, QStringLiteral("未找到选中的方案（）！"));
}

TEST_F(LoadersTest, EmptyIdsMissingRowsAndBrokenTables)
{
    struct Case
    {
        // Wraps one loader so that the four record types can share a loop. It returns true if the
        // load succeeds or the record is still marked as found, and hands the message out through
        // the pointer.
        std::function<bool(const QString &, QString *)> load;
        const char *table;
        QString emptyId, missing, broken;
    };
    const Case cases[] = {
        {[](const QString &id, QString *m) {
             TRDataCj r;
             // Set before the call to imitate a record that was loaded earlier. A failed load has
             // to clear it, or the old contents would pass for the row asked for.
             r.have = true;
             const bool ok = LoadCjRule(r, id);
             *m = r.errmsg;
             return ok || r.have;
         },
         "rule_c", QStringLiteral("采集规则编号无效"), QStringLiteral("未找到该采集规则"),
         QStringLiteral("初始化采集规则出现异常")},
        {[](const QString &id, QString *m) {
             TRDataKey r;
             r.have = true;
             const bool ok = LoadKeyRule(r, id);
             *m = r.errmsg;
             return ok || r.have;
         },
         "rule_key", QStringLiteral("中间规则编号无效"), QStringLiteral("未找到该中间规则"),
         QStringLiteral("初始化中间规则出现异常")},
        {[](const QString &id, QString *m) {
             TRDataPost r;
             r.have = true;
             const bool ok = LoadPostRule(r, id);
             *m = r.errmsg;
             return ok || r.have;
         },
         "rule_post", QStringLiteral("发布规则编号无效"), QStringLiteral("未找到该发布规则"),
         QStringLiteral("初始化发布规则出现异常")},
        {[](const QString &id, QString *m) {
             TRDataPlan r;
             r.have = true;
             const bool ok = LoadPlan(r, id);
             *m = r.errmsg;
             return ok || r.have;
         },
         "plan", QStringLiteral("方案编号无效"), QStringLiteral("未找到该方案"),
         QStringLiteral("未找到该方案")},
    };
    // The steps have to stay in this order, because dropping the table ends all use of it: empty
    // id, unknown id, text that is no id, then the missing table. Each case drops only its own
    // table, so the later cases are not affected.
    for (const Case &c : cases) {
        QString message;
        EXPECT_FALSE(c.load(QString(), &message)) << c.table;
        EXPECT_EQ(message, c.emptyId);
        EXPECT_FALSE(c.load(QStringLiteral("12345"), &message)) << c.table;
        EXPECT_EQ(message, c.missing);
        // As part of the statement this condition would hold for every row. Compared as a value it
        // equals no id, so the message is the same as for a missing row.
        EXPECT_FALSE(c.load(QStringLiteral("1 or 1=1"), &message)) << "an id is a value, never SQL";
        EXPECT_EQ(message, c.missing);
        dropTable(c.table);
        EXPECT_FALSE(c.load(QStringLiteral("1"), &message)) << c.table;
        // A database error has a message of its own for the three rule kinds; for a plan it reads
        // the same as a plan that was not found.
        EXPECT_EQ(message, c.broken);
    }
}
