/*
 * Checks how LoadArticle turns a stored article row, its plan and the plan's three rules into a
 * job, and how BuildPostParams derives the posting parameters from the publishing rule. The
 * fixture puts rules and plan into the base database and articles into the data database, linked
 * by the ids the inserts return, so the rules must come before the plan and the plan before an
 * article. Loading also changes the global BaseSettings and the run state, so the fixture resets
 * BaseSettings first. The failure tests break one link of this chain at a time.
 */
#include "engine/data/articlejob.h"

#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "support/programfolder.h"
#include "support/rows.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

// The members are public because the cases in UnusableJobsSayWhy reach them through an
// ArticleJobTest reference, which protected access would not allow from a test's derived class.
class ArticleJobTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        BaseSettings = TRDATABASE();
        // The pageconfig value is JSON stored as text inside JSON, hence its escaped quotes. With
        // a single user agent listed, the picked one is predictable.
        m_cj = base("rule_c", {{"name", "采集"},
                               {"Urllist", "http://site.test/list"},
                               {"RLlist", "<a href=\"<%fileid%>\"><%title%></a>"},
                               {"configs", R"({"useragents":"only agent","pageconfig":"{\"内容页\":{}}"})"}});
        m_key = base("rule_key", {{"name", "中间"}});
        // The parameter list names SUBJECT in capitals while ptitle is "subject", so the load test
        // also covers matching without regard to case.
        m_post =
            base("rule_post", {{"name", "发布"},
                               {"URLpost", "http://site.test/post"},
                               {"ptitle", "subject"},
                               {"pcontent", "message"},
                               {"psurl", "source"},
                               {"paralistvalue", "<@fid@>2<@/fid@>\r\n<@SUBJECT@><[标题]> - x<@/SUBJECT@>"}});
        // The two delays end up in different places: 12 in the run state's NextArticleDelay, and
        // 90, given as text, in BaseSettings.delaytime.
        m_plan = base("plan", {{"name", "方案"},
                               {"rulecj", m_cj},
                               {"rulemg", m_key},
                               {"rulepost", m_post},
                               {"plandelay", 12},
                               {"configs", R"({"nextplandelay":"90"})"}});
    }

    // Uses EXPECT because GoogleTest's fatal assertions work only in functions that return void; a
    // failed insert is reported and the test goes on.
    int base(const char *table, const QVariantMap &values)
    {
        const int id = insertTestRow(DM->FConnbase(), QString::fromLatin1(table), values);
        EXPECT_GT(id, 0) << table;
        return id;
    }
    QString article(const QVariantMap &extra = {})
    {
        // The blanks around the links and paras are deliberate: the load test expects them
        // trimmed.
        QVariantMap values = {{"planid", m_plan},
                              {"cid", 4},
                              {"listlink", " http://site.test/list "},
                              {"title", "文章标题"},
                              {"link", " http://site.test/a/1.html "},
                              {"paras", " p "},
                              {"posttime", "2026-03-04 05:06:07"},
                              {"errflag", 3}};
        // Values in extra replace defaults of the same name, so {"title", QVariant()} stores a
        // null title.
        values.insert(extra);
        const int id = insertTestRow(DM->FconnData(), QStringLiteral("list"), values);
        EXPECT_GT(id, 0);
        return QString::number(id);
    }
    void execBase(const QString &sql)
    {
        QSqlQuery query(DM->FConnbase());
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }

    TestProgramFolder m_folder{TestProgramFolder::WithDataModule};
    int m_cj = 0, m_key = 0, m_post = 0, m_plan = 0;
};

TEST_F(ArticleJobTest, LoadsTheRowThePlanAndItsRules)
{
    TRDataFile job;
    TRDataPlan plan;
    ASSERT_TRUE(LoadArticle(job, plan, article())) << job.errmsg.toStdString();
    EXPECT_TRUE(job.errmsg.isEmpty());
    EXPECT_EQ(job.cid, 4);
    EXPECT_EQ(job.listlink, QStringLiteral("http://site.test/list"));
    EXPECT_EQ(job.listtitle, QStringLiteral("文章标题"));
    EXPECT_EQ(job.link, QStringLiteral("http://site.test/a/1.html"));
    EXPECT_EQ(job.listparas, QStringLiteral("p"));
    EXPECT_EQ(job.errflag, 3);
    EXPECT_EQ(job.posttime, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(job.posttime2, job.posttime);
    EXPECT_EQ(job.datacj.name, QStringLiteral("采集"));
    EXPECT_TRUE(job.datakey.have);
    EXPECT_EQ(plan.name, QStringLiteral("方案"));
    EXPECT_EQ(runState().NextArticleDelay, 12);
    EXPECT_EQ(BaseSettings.delaytime, 90);
    EXPECT_EQ(job.datacj.pickedUserAgent, QStringLiteral("only agent"));
    EXPECT_EQ(BaseSettings.userAgent, QString()); // the article run decides what to do with the pick

    // The rule's own SUBJECT parameter stands for the title parameter; body and list URL are added.
    QStringList params;
    // Name and rule are joined so that one comparison covers names, rules and order: the rule's
    // own two parameters come first, then the added ones.
    for (const TRpostpara &p : job.postparas)
        params << p.name + u'=' + p.rule;
    EXPECT_EQ(params,
              (QStringList{QStringLiteral("fid=2"), QStringLiteral("SUBJECT=<[标题]> - x"),
                           QStringLiteral("message=<[正文]>"), QStringLiteral("source=<[列表文章网址]>")}));
}

TEST_F(ArticleJobTest, StandardParametersOnlyWhenNamed)
{
    TRDataFile job;
    // psurl stays empty, so two parameters are expected and no third for the list address.
    job.datapost.ptitle = QStringLiteral("title");
    job.datapost.pcontent = QStringLiteral("content");
    BuildPostParams(job);
    ASSERT_EQ(job.postparas.size(), 2);
    EXPECT_EQ(job.postparas[0].rule, QStringLiteral("<[标题]>"));
    EXPECT_EQ(job.postparas[1].name, QStringLiteral("content"));
    // Building fills in only name and rule; the value is still empty at this stage.
    EXPECT_TRUE(job.postparas[1].value.isEmpty());
}

TEST_F(ArticleJobTest, NullPostTimeIsNow)
{
    TRDataFile job;
    TRDataPlan plan;
    // The second of slack allows for a time stored without milliseconds: at 10:00:05.700 the bound
    // is 10:00:04.700, so 10:00:05.000 still passes.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(LoadArticle(job, plan, article({{"posttime", QVariant()}})));
    EXPECT_GE(job.posttime, before);
    EXPECT_EQ(job.posttime2, job.posttime);
}

TEST_F(ArticleJobTest, UnusableJobsSayWhy)
{
    struct Case
    {
        const char *what;
        std::function<QString(ArticleJobTest &)> prepare; // returns the row id
        QString message;
    };
    // The order matters: the last case drops the list table, after which article() could insert no
    // more rows. That case therefore returns a fixed id.
    const Case cases[] = {
        {"empty id", [](ArticleJobTest &) { return QString(); }, QStringLiteral("未找到该文章")},
        {"no row", [](ArticleJobTest &) { return QStringLiteral("4242"); }, QStringLiteral("未找到该文章")},
        {"null title",
         [](ArticleJobTest &t) {
             return t.article({{"title", QVariant()}});
         },
         QStringLiteral("未找到该文章")},
        {"plan without intermediate rule",
         [](ArticleJobTest &t) {
             t.execBase(QStringLiteral("update plan set rulemg=NULL"));
             return t.article();
         },
         QStringLiteral("方案（方案）的“中间规则”未设置，请修改！")},
        {"publishing rule deleted",
         [](ArticleJobTest &t) {
             t.execBase(QStringLiteral("delete from rule_post"));
             return t.article();
         },
         QStringLiteral("未找到方案 方案 所选择的发布规则！")},
        {"list table broken",
         [](ArticleJobTest &t) {
             QSqlQuery query(DM->FconnData());
             query.exec(QStringLiteral("drop table list"));
             return QStringLiteral("1");
         },
         QStringLiteral("读取文章信息发生异常")},
    };
    for (const Case &c : cases) {
        // Earlier cases change or delete plans and rules, so each round inserts new ones and
        // points m_plan at the new plan.
        SetUp(); // fresh plan and rules in the same databases
        TRDataFile job;
        // Set beforehand so that the check below proves LoadArticle clears the flag on failure.
        job.have = true;
        TRDataPlan plan;
        EXPECT_FALSE(LoadArticle(job, plan, c.prepare(*this))) << c.what;
        EXPECT_FALSE(job.have) << c.what;
        EXPECT_EQ(job.errmsg, c.message) << c.what;
    }
}

TEST_F(ArticleJobTest, DeletedPublishingRuleAfterTheOthersLoaded)
{
    execBase(QStringLiteral("delete from rule_post"));
    TRDataFile job;
    TRDataPlan plan;
    // A failed load can leave the job partly filled, here with two of its three rules, so the
    // return value decides whether it may be used.
    EXPECT_FALSE(LoadArticle(job, plan, article()));
    EXPECT_TRUE(job.datacj.have);
    EXPECT_TRUE(job.datakey.have);
    EXPECT_FALSE(job.datapost.have);
}
