// The plan editor on a program folder of its own, driven with real clicks and keys.
#include "windows/plan/frm_plan.h"

#include "engine/data/tdm.h"
#include "engine/platform/inifile.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "windows/plan/rulepicker.h"
#include "windows/ruleeditorfixture.h"
#include "windows/rulekey/frm_pz_mg.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace {

// Works the plan editor on a folder with two plans and compares its fields with the rows, ini keys
// and folders that result. SetUp fills the tables and points the global settings at that folder;
// open() then shows the plan named by BaseSettings.recplan, so what a test wants loaded must be
// stored before it. Field edits wait for a save by Btn_do, Btn_ok or a switch to another plan, but
// the daily quota goes to the ini file at once. Unpublished articles of a plan with a new
// collection rule are deleted at Btn_ok.
class PlanEditorTest : public RuleEditorTest<TFrm_plan>
{
protected:
    void SetUp() override
    {
        RuleEditorTest::SetUp();
        // Plan 1 has empty configs and logs, so it shows the fallbacks. Plan 2 names a collection
        // rule 99 that is not inserted, a maximum delay of 3 under its minimum of 10, an extra key
        // keep, and logs that do not parse. A fatal failure here makes the test body be skipped.
        ASSERT_TRUE(sql(QStringLiteral(
            "insert into glist(g_id,g_name,g_type) values(1,'新闻','cj'),(2,'过滤','key'),(3,'站点','post'),"
            "(4,'方案组','plan');"
            "insert into rule_c(id,name,g_id) values(10,'新闻采集',1),(11,'体育采集',1);"
            "insert into rule_key(id,name,g_id) values(20,'过滤A',2),(21,'过滤B',2);"
            "insert into rule_post(id,name,g_id) values(30,'发布A',3);"
            "insert into plan(id,name,g_id,rulecj,rulemg,rulepost,plandelay,configs,ymdir,autotime,logs) "
            "values(1,'早间',4,10,20,30,10,'',3,'<@autotime@>23:00;01:00;,1,7,<@/autotime@>',''),"
            "(2,'晚间',4,99,20,30,10,'{\"plandelaymax\":3,\"nextplandelay\":5,\"keep\":\"留\"}',0,'',"
            "'not json');")));
        // Plan 1 gets two unpublished articles and one published, plan 2 one of each, so the
        // counts tell which plan and which flag a delete has touched.
        ASSERT_TRUE(folder.exec(folder.dataDb(),
                                QStringLiteral("insert into list(planid,title,postflag) values(1,'a',0),"
                                               "(1,'b',0),(1,'c',1),(2,'d',0),(2,'e',1)")));
        BaseSettings.recplan = 1;
        DataConfig.inipathname = folder.iniFile();
    }
    // The ini path is a global that outlives the test, so it is emptied here; otherwise it would
    // go on naming a file in the folder of a finished test.
    void TearDown() override
    {
        RuleEditorTest::TearDown();
        DataConfig.inipathname.clear();
    }

    // The condition is joined to the SQL text as it stands, so it must be a complete expression
    // and cannot be empty.
    int rows(const QString &where) const
    {
        return folder.value(folder.dataDb(), QStringLiteral("select count(*) from list where ") + where)
            .toInt();
    }
    // Opens the picker's list with a click, walks to the rule with the arrow keys and takes it with Enter.
    void pick(const char *pickerName, const QString &ruleId)
    {
        auto *picker = field<RulePicker>(pickerName);
        click(picker);
        QTreeView *view = picker->treeView();
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
        const QModelIndex target = picker->indexOfId(ruleId);
        ASSERT_TRUE(target.isValid());
        QTest::keyClick(view, Qt::Key_Home);
        // indexBelow follows the visible order, as the Down key does, so one key is sent for each
        // step to the target. A target in a collapsed branch is not met, and the walk then ends on
        // the last visible row.
        for (QModelIndex at = view->model()->index(0, 0); at.isValid() && at != target;
             at = view->indexBelow(at))
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }));
        // The focus was in the picker's list, so the editor is made the active window again before
        // the test goes on to type or to look at the focus.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Selects the whole text and types one key over it: the field changes once.
    static void overtype(QWidget *edit, Qt::Key key)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, key);
    }
    QTimeEdit *time(const char *name) { return field<QTimeEdit>(name); }
    QString text(const char *name) { return field<QLineEdit>(name)->text(); }
    // Opens the ini file anew for each read, so the answer comes from the file and not from a
    // field of the window.
    QString ini(const QString &key) { return IniFile(folder.iniFile()).readString(OvIni::PlanDay, key); }
};

TEST_F(PlanEditorTest, TheShownPlanAndItsComposedColumns)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("方案设定"));
    EXPECT_EQ(field<QLabel>("DBname")->text(), QStringLiteral("早间"));
    EXPECT_FALSE(field<QPushButton>("Btn_do")->isEnabled());
    EXPECT_EQ(field<QToolButton>("btn_addplan")->text(), QStringLiteral("新建方案"));
    EXPECT_EQ(field<RulePicker>("tc_cj")->currentText(), QStringLiteral("新闻采集"));
    EXPECT_EQ(field<RulePicker>("tc_mg")->currentText(), QStringLiteral("过滤A"));
    EXPECT_EQ(field<RulePicker>("tc_post")->currentText(), QStringLiteral("发布A"));
    // configs empty: the older ymdir gives the sub-folder, the interval is 0, the maximum the minimum.
    EXPECT_EQ(text("filesubpath"), QStringLiteral("<[time=yyyy/mm/dd/]>"));
    EXPECT_EQ(text("nextplandelay"), QStringLiteral("0"));
    EXPECT_EQ(text("plandelaymax"), QStringLiteral("10"));
    // The stored pair 23:00;01:00 ends at an earlier hour than it starts, and the two edits show
    // it in that order, not swapped.
    EXPECT_EQ(time("Timestart")->time(), QTime(23, 0));
    EXPECT_EQ(time("Timeend")->time(), QTime(1, 0));
    QString ticked;
    // The numbers between the commas name the boxes: ",1,7," ticks week1 and week7, which reads
    // x-----x.
    for (int day = 1; day <= 7; ++day)
        ticked +=
            window->findChild<QCheckBox *>(QStringLiteral("week%1").arg(day))->isChecked() ? u'x' : u'-';
    EXPECT_EQ(ticked, QStringLiteral("x-----x"));
    // Plan 1 has no logs text, so this tick is a default and not a stored choice.
    EXPECT_TRUE(field<QCheckBox>("log_datainfo")->isChecked());
    screenshots(QStringLiteral("frm_plan"));

    // A plan whose collection rule is gone, with a maximum below its minimum.
    showRule(QStringLiteral("2"));
    EXPECT_EQ(field<QLabel>("DBname")->text(), QStringLiteral("晚间"));
    // Rule 99 is not in rule_c, so the picker shows no text instead of falling back to another
    // rule.
    EXPECT_EQ(field<RulePicker>("tc_cj")->currentText(), QString());
    // The maximum is lifted to the minimum: configs says 3 and plandelay says 10, so the field
    // shows 10.
    EXPECT_EQ(text("plandelaymax"), QStringLiteral("10"));
    EXPECT_EQ(text("nextplandelay"), QStringLiteral("5"));
    EXPECT_FALSE(field<QPushButton>("Btn_do")->isEnabled()) << "showing is no edit";
}

TEST_F(PlanEditorTest, AnotherCollectionRuleIsCheckedAndOkDeletesOnlyThatPlansUnpublishedRows)
{
    open();
    pick("tc_cj", QStringLiteral("11"));
    EXPECT_EQ(field<RulePicker>("tc_cj")->currentText(), QStringLiteral("体育采集"));
    ASSERT_EQ(prompts.boxes.size(), 1) << "the empty rule fails its check, and says so";
    EXPECT_FALSE(prompts.boxes.first().text.isEmpty());
    // The failed check only gives notice: the new rule stays chosen and counts as an edit to be
    // saved.
    EXPECT_TRUE(field<QPushButton>("Btn_do")->isEnabled());
    showRule(QStringLiteral("2")); // the switch saves plan 1
    EXPECT_EQ(stored("plan", "rulecj", 1).toInt(), 11);
    EXPECT_EQ(rows(QStringLiteral("planid=1")), 3) << "nothing goes before 确定";
    // Plan 2 is on screen now while the deletion is due for plan 1, so the window must have kept
    // the changed plan in mind across the switch.
    click(field<QPushButton>("Btn_ok"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(rows(QStringLiteral("planid=1 and postflag=0")), 0);
    EXPECT_EQ(rows(QStringLiteral("planid=1 and postflag=1")), 1);
    EXPECT_EQ(rows(QStringLiteral("planid=2")), 2) << "the plan shown at 确定 kept its rule and its rows";
    // The plan shown at OK is remembered, and it is the one the next open() would start with.
    EXPECT_EQ(BaseSettings.recplan, 2);
}

TEST_F(PlanEditorTest, TheSameRuleAgainOrCancelDeletesNothing)
{
    open();
    // Choosing the rule the plan already has is no change of rule, so OK finds nothing to delete.
    pick("tc_cj", QStringLiteral("10"));
    click(field<QPushButton>("Btn_ok"));
    EXPECT_EQ(rows(QStringLiteral("planid=1")), 3);

    open();
    pick("tc_cj", QStringLiteral("11"));
    click(field<QPushButton>("Btn_cancel"));
    // Cancel drops the new rule id and with it the deletion, so all three articles stay, the two
    // unpublished ones among them.
    EXPECT_EQ(stored("plan", "rulecj", 1).toInt(), 10);
    EXPECT_EQ(rows(QStringLiteral("planid=1")), 3);
}

TEST_F(PlanEditorTest, ApplySavesTheTimeWindowLoggingAndConfigsKeepingOtherKeys)
{
    BaseSettings.recplan = 2;
    open();
    EXPECT_EQ(window->findChildren<QCheckBox *>(QRegularExpression(QStringLiteral("^week"))).size(), 7);
    showPage(QStringLiteral("定时"));
    // Plan 2 has an empty autotime, which shows as all seven days ticked; six clicks take days
    // away and leave week2.
    for (int day : {1, 3, 4, 5, 6, 7}) // from every day to 星期一 only
        click(window->findChild<QCheckBox *>(QStringLiteral("week%1").arg(day)));
    EXPECT_TRUE(field<QPushButton>("Btn_do")->isEnabled());
    showPage(QStringLiteral("文件"));
    click(field<QToolButton>("btnsubpath_ym"));
    showPage(QStringLiteral("日志"));
    click(field<QCheckBox>("log_use"));
    EXPECT_TRUE(field<QCheckBox>("log_use")->isChecked());
    showPage(QStringLiteral("基本"));
    retype(field<QLineEdit>("nextplandelay"), QStringLiteral("120"));
    click(field<QCheckBox>("CBrepost"));
    // Btn_do saves with the window left open, and its going grey again shows that no edit is
    // pending.
    click(field<QPushButton>("Btn_do"));
    EXPECT_FALSE(field<QPushButton>("Btn_do")->isEnabled());

    // Only the end of the text is compared, the part with the days: 2 is left, the number of the
    // box for 星期一. The times in front of it are not checked here.
    EXPECT_TRUE(stored("plan", "autotime", 2).toString().endsWith(QStringLiteral(";,2,<@/autotime@>")))
        << qPrintable(stored("plan", "autotime", 2).toString());
    const QString configs = stored("plan", "configs", 2).toString();
    // The save merges into the stored object: keep survives although no field was edited for it,
    // plandelaymax is written as the shown 10 in place of 3, and nextplandelay is a number, 120
    // without quotes.
    for (const char *part : {"\"keep\":\"留\"", "\"filesubpath\":\"<[time=yyyy/mm/]>\"",
                             "\"nextplandelay\":120", "\"autorepost\":true", "\"plandelaymax\":10"})
        EXPECT_TRUE(configs.contains(QString::fromUtf8(part))) << part << " in " << qPrintable(configs);
    // The old logs text "not json" does not stop the save; the column now holds JSON with the
    // option ticked above.
    const QString logs = stored("plan", "logs", 2).toString();
    EXPECT_TRUE(logs.contains(QStringLiteral("\"use\":true"))) << qPrintable(logs);
    EXPECT_TRUE(logs.contains(QStringLiteral("\"currfilename\":\"\""))) << qPrintable(logs);
}

TEST_F(PlanEditorTest, APrefixWithAFileNameSymbolIsRefusedOnceAndTheStoredOneRestored)
{
    ASSERT_TRUE(sql(QStringLiteral("update plan set prename='img' where id=1")));
    open();
    showPage(QStringLiteral("文件"));
    auto *prename = field<QLineEdit>("prename");
    prename->setFocus();
    // End puts the caret behind img, so the typed characters extend the prefix.
    QTest::keyClick(prename, Qt::Key_End);
    typeText(prename, QStringLiteral("_:"));
    EXPECT_EQ(messages(), QStringList{FileNameSymbolMessage});
    // The whole field goes back to the stored img, so the underscore typed before the colon is
    // lost too.
    EXPECT_EQ(prename->text(), QStringLiteral("img"));
    EXPECT_TRUE(prename->hasFocus());
    typeText(prename, QStringLiteral("图片"));
    // Focus and caret survive the refusal, so typing goes on behind img, and the message count
    // below shows that 图片 raises no objection.
    EXPECT_EQ(prename->text(), QStringLiteral("img图片"));
    EXPECT_EQ(messages().size(), 1);
    click(field<QPushButton>("Btn_ok"));
    EXPECT_EQ(stored("plan", "prename", 1).toString(), QStringLiteral("img图片"));
}

TEST_F(PlanEditorTest, TheDailyQuotaIsWrittenAtOnceEvenWhenTheWindowIsCancelled)
{
    open();
    overtype(field<QLineEdit>("dayaction"), Qt::Key_5);
    // The key is made from the plan's id, here plan1, and it is written by the typing alone,
    // before any save.
    EXPECT_EQ(ini(QStringLiteral("plan1")), QStringLiteral("5"));
    const QString when = ini(QStringLiteral("plantime1"));
    EXPECT_FALSE(when.isEmpty());
    click(field<QPushButton>("Btn_cancel"));
    EXPECT_EQ(stored("plan", "dayaction", 1).toInt(), 0) << "the column itself is not saved";
    EXPECT_EQ(ini(QStringLiteral("plan1")), QStringLiteral("5"));

    // Puts a marker into plantime1. Writing the quota again would replace it, so finding x
    // afterwards shows that typing the same 5 wrote nothing.
    ASSERT_TRUE(IniFile(folder.iniFile())
                    .writeString(OvIni::PlanDay, QStringLiteral("plantime1"), QStringLiteral("x")));
    open();
    overtype(field<QLineEdit>("dayaction"), Qt::Key_5);
    EXPECT_EQ(ini(QStringLiteral("plantime1")), QStringLiteral("x"))
        << "the value already stored writes nothing";
}

TEST_F(PlanEditorTest, DeletingAPlanRemovesItsRowThenAllItsArticleRows)
{
    runState().CurrentPlanId = QStringLiteral("2");
    // Two answers, one for each of the two deletions below.
    prompts.answers = {Prompts::Yes, Prompts::Yes};
    open();
    showRule(QStringLiteral("2"));
    window->tree()->setFocus();
    QTest::keyClick(window->tree(), Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("是否要删除？")});
    // A value that is not valid means that the row is gone, which sets it apart from a column that
    // is merely empty.
    EXPECT_FALSE(stored("plan", "id", 2).isValid());
    EXPECT_EQ(rows(QStringLiteral("planid=2")), 0) << "published or not";
    EXPECT_EQ(rows(QStringLiteral("planid=1")), 3);
    // The deleted plan was the current one, so its id must not stay behind in the run state.
    EXPECT_TRUE(runState().CurrentPlanId.isEmpty());
    EXPECT_EQ(window->changedPlans().planIds(), QStringList{QStringLiteral("2")});

    // When the article rows cannot go, the plan is gone all the same and its rows stay for the lists.
    ASSERT_TRUE(folder.exec(folder.dataDb(), QStringLiteral("create trigger keep before delete on list "
                                                            "begin select raise(abort,'kept'); end")));
    runState().CurrentPlanId = QStringLiteral("1");
    showRule(QStringLiteral("1"));
    QTest::keyClick(window->tree(), Qt::Key_Delete, Qt::AltModifier);
    // The plan row goes first and its articles after it, so the aborted article delete does not
    // bring the plan back.
    EXPECT_FALSE(stored("plan", "id", 1).isValid());
    EXPECT_EQ(rows(QStringLiteral("planid=1")), 3);
    // The current plan is let go even when its articles could not be deleted, because the plan
    // itself no longer exists.
    EXPECT_TRUE(runState().CurrentPlanId.isEmpty());
}

TEST_F(PlanEditorTest, ARuleEditedInItsEditorIsOfferedBackToThePlan)
{
    open();
    bool answered = false;
    {
        // Set up before btn_mg is clicked, because that click stays in the rule editor's modal
        // loop until this function has closed it.
        ModalAnswer editor([&](QWidget *dialog) {
            answered = true;
            auto *mg = qobject_cast<TFrm_pz_mg *>(dialog);
            ASSERT_NE(mg, nullptr);
            EXPECT_EQ(mg->shownId(), QStringLiteral("20")) << "opened on the picker's rule";
            // An item in a collapsed branch has no place on screen to click, so the tree is opened
            // up first.
            mg->tree()->expandAll();
            clickCell(mg->tree(),
                      mg->tree()->indexFromItem(FindTreeNodeById(QStringLiteral("21"), mg->tree())));
            clickChild(dialog, "Btn_ok");
        });
        click(field<QToolButton>("btn_mg"));
    }
    // Without this check an editor that did not open would let the checks inside the function go
    // unnoticed.
    EXPECT_TRUE(answered);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(TFrm_pz_mg::current() == nullptr) << "freed after its own modal loop";
    EXPECT_EQ(messages(), QStringList{QStringLiteral("使用新选择的中间规则")});
    // The editor was opened on rule 20 and left on 21, and it is the rule chosen last that the
    // picker takes over.
    EXPECT_EQ(field<RulePicker>("tc_mg")->currentText(), QStringLiteral("过滤B"));
    EXPECT_TRUE(window->isVisible());
    click(field<QPushButton>("Btn_ok"));
    // The new filter rule is stored with the plan editor's own OK, like any other edit of the
    // plan.
    EXPECT_EQ(stored("plan", "rulemg", 1).toInt(), 21);
    EXPECT_EQ(console.calls.first(), QStringLiteral("close"));
}

TEST_F(PlanEditorTest, FoldersAreChosenOrOpenedAndTheFileOptionsHaveTheirHelp)
{
    QList<QUrl> opened;
    // Collects the URLs in a list, so the test can compare them and no file manager has to be
    // started.
    Installed<std::function<void(const QUrl &)>> openUrl(services().openUrl,
                                                         [&](const QUrl &url) { opened.append(url); });
    open();
    showPage(QStringLiteral("文件"));
    // One answer serves each folder dialog, in order: the first names a folder that does not
    // exist, the second the one made on the next line.
    files.answers = {folder.path() + QStringLiteral("missing"), folder.path() + QStringLiteral("Data")};
    ASSERT_TRUE(QDir().mkpath(folder.path() + QStringLiteral("Data")));
    click(field<QPushButton>("btn_filepath"));
    EXPECT_EQ(text("filepath"), QString()) << "a folder that does not exist is not taken";
    click(field<QPushButton>("btn_filepath"));
    EXPECT_EQ(text("filepath"), folder.path() + QStringLiteral("Data"));
    click(field<QToolButton>("Image1"));
    ASSERT_NE(TFrm_help::current(), nullptr);
    EXPECT_EQ(TFrm_help::current()->title(), QStringLiteral("帮助：方案配置"));

    showPage(QStringLiteral("日志"));
    click(field<QPushButton>("btn_openlog"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(folder.path() + QStringLiteral("log")));
    EXPECT_TRUE(QFileInfo(folder.path() + QStringLiteral("log")).isDir()) << "made before it is opened";
    // A log folder that cannot be made opens the program folder.
    ASSERT_TRUE(writeTestFile(folder.path() + QStringLiteral("blocked"), "a file"));
    // The name blocked belongs to a plain file, so no folder can be made beneath it and the
    // fallback has to step in.
    retype(field<QLineEdit>("log_path"), folder.path() + QStringLiteral("blocked/log"));
    click(field<QPushButton>("btn_openlog"));
    ASSERT_EQ(opened.size(), 2);
    // folder.path() ends with a separator, since names are joined straight to it; cleanPath takes
    // it off to match the opened URL.
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(QDir::cleanPath(folder.path())));
    // Both dialogs came from btn_filepath; opening the log folder asks for no folder.
    EXPECT_EQ(files.dialogs.size(), 2);
}

TEST_F(PlanEditorTest, APlanThatCannotBeSavedKeepsTheWindowOnIt)
{
    // The trigger makes every update of a plan row fail, while plans can still be read and shown.
    ASSERT_TRUE(sql(QStringLiteral("create trigger nosave before update on plan "
                                   "begin select raise(abort,'read only'); end")));
    open();
    showPage(QStringLiteral("定时"));
    // Plan 1 runs on days 1 and 7, so this click ticks week2 and leaves an edit that must be saved
    // before a switch.
    click(field<QCheckBox>("week2"));
    showRule(QStringLiteral("2"));
    EXPECT_EQ(window->shownId(), QStringLiteral("1")) << "the switch is refused";
    click(field<QPushButton>("Btn_ok"));
    EXPECT_TRUE(window->isVisible());
    // One message comes from the refused switch and one from the refused OK.
    ASSERT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("方案保存失败：")))
        << qPrintable(messages().first());
    EXPECT_TRUE(field<QCheckBox>("week2")->isChecked()) << "the edit is still there";
    // Cancel saves nothing, so the failing update cannot hold the window open.
    click(field<QPushButton>("Btn_cancel"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PlanEditorTest, AFailingRuleQueryLeavesThatPickerAndTheRestAsTheyWere)
{
    open();
    // The new rules 12 and 22 show which pickers were filled again, and the renamed table makes
    // the query for the post rules fail.
    ASSERT_TRUE(sql(QStringLiteral("insert into rule_c(id,name,g_id) values(12,'新规则',1);"
                                   "insert into rule_key(id,name,g_id) values(22,'新过滤',2);"
                                   "alter table rule_post rename to rule_post_gone;")));
    // With no picker named, the lists are loaded one after the other and the failing post query
    // ends the run: rule 12 has arrived, rule 22 has not, and the post picker keeps its old list
    // and choice.
    window->rulelist_init(QString());
    EXPECT_TRUE(field<RulePicker>("tc_cj")->indexOfId(QStringLiteral("12")).isValid());
    EXPECT_TRUE(field<RulePicker>("tc_post")->indexOfId(QStringLiteral("30")).isValid());
    EXPECT_EQ(field<RulePicker>("tc_post")->currentText(), QStringLiteral("发布A"));
    EXPECT_FALSE(field<RulePicker>("tc_mg")->indexOfId(QStringLiteral("22")).isValid()) << "not reached";
    // With mg named, that list is loaded without the post query, so the failure does not stand in
    // its way.
    window->rulelist_init(QStringLiteral("mg"));
    EXPECT_TRUE(field<RulePicker>("tc_mg")->indexOfId(QStringLiteral("22")).isValid());
    EXPECT_EQ(field<RulePicker>("tc_mg")->currentText(), QStringLiteral("过滤A")) << "the choice stays";
    // Puts the table back under its old name, so whatever runs at the end of the test finds the
    // tables it began with.
    ASSERT_TRUE(sql(QStringLiteral("alter table rule_post_gone rename to rule_post")));
}

} // namespace
