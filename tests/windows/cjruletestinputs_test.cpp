// The rule tester's buttons on the pages "采集页", "数据分页", "数据项" and "数据整理" of the collection-rule
// editor, driven with real clicks and keys: each tests what its page shows now (unsaved edits included),
// asks for its input in the window "规则测试" and leaves the rule as it was stored.
#include "cjeditorfixture.h"

#include "windows/ruletest/cjruletest.h"
#include "windows/ruletest/frm_info.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString pagesText()
{
    return QStringLiteral(
        R"({"内容页":{"url":"","rule":"<a href=\"<%fileid%>\">下一页</a>","urlrule":"<%fileid%>?p=1",)"
        R"("isspparent":false,"items":{"标题":null,)"
        R"("正文":{"mod":0,"rule":"<p><%content%></p>","istotrim":true,"charcase":2},)"
        R"("评论":{"mod":2,"ruleregex":"(\\d+)条","regexgroup":true}}}})");
}

class CjRuleTestInputsTest : public CjEditorFixture
{
protected:
    void SetUp() override
    {
        CjEditorFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        Json configs = Json::object();
        configs["pageconfig"] = pagesText().toStdString();
        const QString group = QStringLiteral("<@组甲@><%~%>甲<%=%>乙<%~%>丙<%=%>丁<%~%><@/组甲@>");
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral(
                "insert into glist(g_id,g_name,g_type) values(1,'新闻组','cj');"
                "insert into rule_c(id,name,g_id,urlattr,zhengliname,zhengliitem,spfrompage,RLpage,RLpageurl,"
                "URLpage,subpageRL2,subpagestart,subpageend,subpagestep,subpageurl2,configs) values"
                "(5,'新闻',1,'href','组甲',%1,'内容页','<div class=\"pg\"><%content%></div>',"
                "'<a "
                "href=\"<%fileid%>\">','http://s.example/<%fileid%>','http://s.example/a_<%fileid%>.html',"
                "'1','4',1,'http://s.example/a_<%fileid%>_<%step%>.html',%2);")
                .arg(quoted(group), quoted(JsonText::write(configs)))));
        BaseSettings.reccj = 5;
        open();
    }

    // Clicks the test button and answers the input window with the text typed into its content box (no
    // answer expected for an empty text); the trace of the test.
    QString runTest(const char *button, const QString &input)
    {
        std::optional<ModalAnswer> answer;
        if (!input.isEmpty()) {
            answer.emplace([&](QWidget *dialog) {
                auto *content = child<QPlainTextEdit>(dialog, "Mcontent");
                content->setFocus();
                QTest::keyClick(content, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(content, Qt::Key_Delete);
                typeText(content, input);
                clickChild(dialog, "btn_Indo");
            });
        }
        click(field<QToolButton>(button));
        TFrm_info *log = window->ruleTest()->logWindow();
        return log ? log->text() : QString();
    }
    void showItem(int row)
    {
        showPage("pagecontrol", QStringLiteral("数据项"));
        clickItem(field<QListWidget>("Litems"), row);
    }
};

} // namespace

// Each button runs its test on what the page shows: the edited composition of a lower-level page, the paging
// rules of either mode, a data item's rule with its options; the tests leave the row as stored.
TEST_F(CjRuleTestInputsTest, EachButtonTestsWhatItsPageShows)
{
    const QString storedConfigs = stored("configs");

    showPage("pagecontrol", QStringLiteral("采集页"));
    clickItem(field<QListWidget>("Lpages"), 0);
    retype(memo("pagesurl"), QStringLiteral("<%fileid%>?edited=1"));
    QString trace = runTest("TB12_1", QStringLiteral("<a href=\"2.html\">下一页</a>"));
    EXPECT_TRUE(trace.contains(QStringLiteral(">>“内容页”的下级页面网址分析结果"))) << qPrintable(trace);
    EXPECT_TRUE(trace.contains(QStringLiteral(">>“内容页”的下级页面网址合成结果：\n2.html?edited=1\n")))
        << qPrintable(trace);

    showPage("pagecontrol", QStringLiteral("数据分页"));
    showPage("pcsubpage", QStringLiteral("采集方式"));
    trace =
        runTest("TB10_1", QStringLiteral("<div class=\"pg\"><a href=\"p2.html\"><a href=\"p3.html\"></div>"));
    EXPECT_TRUE(trace.contains(QStringLiteral(">>分页网址合成结果：\nhttp://s.example/p2.html\n"
                                              "http://s.example/p3.html\n")))
        << qPrintable(trace);

    showPage("pcsubpage", QStringLiteral("逻辑方式"));
    retype(field<QLineEdit>("subpageend"), QStringLiteral("3"));
    trace = runTest("TB7_1", QStringLiteral("http://s.example/a_77.html"));
    EXPECT_TRUE(trace.contains(QStringLiteral(">>网址分解分页地址（<%fileid%>）：\n77\n")))
        << qPrintable(trace);
    EXPECT_TRUE(trace.contains(QStringLiteral("http://s.example/a_77_2.html")));
    EXPECT_FALSE(trace.contains(QStringLiteral("http://s.example/a_77_3.html"))) << "the edited end number";

    EXPECT_EQ(stored("configs"), storedConfigs);
    EXPECT_EQ(stored("subpageend"), QStringLiteral("4"));
    EXPECT_TRUE(window->applyButton()->isEnabled()) << "the edits still wait for 应用";

    // The item's options as the controls hold them.
    showItem(1);
    retype(memo("itemrule"), QStringLiteral("<div><%content%></div>"));
    trace = runTest("TB5_1", QStringLiteral("<div> body </div>"));
    EXPECT_TRUE(trace.contains(QStringLiteral(">>“正文”数据项分析结果：\nbody\n"))) << qPrintable(trace);
    EXPECT_TRUE(trace.contains(QStringLiteral(">>“正文”数据项大小写转换：\nBODY\n")));

    showItem(2);
    trace = runTest("btn_regextest", QStringLiteral("共12条评论"));
    EXPECT_TRUE(trace.contains(QStringLiteral(">>“评论”数据项分析结果：\n12\n"))) << qPrintable(trace);

    EXPECT_EQ(newBoxes(), QStringList());
}

// Missing inputs are told in a box and open no input window: a regular expression that does not compile,
// an empty rule in the third row of a cleaning group (its cell selected); the group's rules otherwise apply
// one after another to the text entered.
TEST_F(CjRuleTestInputsTest, CleaningRulesAndFaultyInputs)
{
    showItem(2);
    retype(memo("itemrule_regex"), QStringLiteral("(\\d+"));
    EXPECT_EQ(runTest("btn_regextest", QString()), QString());
    const QStringList boxes = newBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("正则表达式语法错误："))) << qPrintable(boxes[0]);

    showPage("pagecontrol", QStringLiteral("数据整理"));
    clickItem(field<QListWidget>("Lzlnames"), 0);
    QString trace = runTest("TB13_1", QStringLiteral("甲丙甲"));
    EXPECT_TRUE(trace.contains(QStringLiteral(">>“组甲”整理结果：\n乙丁乙\n"))) << qPrintable(trace);

    auto *grid = field<QTableView>("zlitems");
    click(field<QToolButton>("btn_zlitemadd"));
    ASSERT_EQ(grid->model()->rowCount(), 3);
    clickCell(grid, grid->model()->index(0, 0));
    EXPECT_EQ(runTest("TB13_1", QString()), QString());
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("规则不能为空，请修改第3条替换规则")});
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(2, 0));
    EXPECT_EQ(window->focusWidget(), grid);
}
