/*
 * Drives the console's main window end to end against a temporary program folder, and checks a few
 * of its helper functions directly. The fixture fills the base and data databases and installs
 * recorders for prompts and opened links. A test then sets services and globals, builds a window,
 * clicks or triggers actions by object name, and reads back widgets, run state, log text or
 * database values. Order matters: settings and replaced services are put in place before the
 * window that uses them, and objects captured by pointer or reference are declared before it so
 * that they outlive it. Several globals and registered openers outlast a window, so tests put them
 * back by hand.
 */
#include "console/autostart.h"
#include "console/configwindows.h"
#include "console/frm_work.h"
#include "console/logview.h"
#include "console/pendingrows.h"
#include "console/resultpage.h"
#include "console/welcomepage.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/pagedecode.h"
#include "engine/platform/inifile.h"
#include "engine/platform/netstatus.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "gui/gridfind.h"
#include "gui/grouptreeview.h"
#include "run/consoleservice.h"
#include "run/plantree.h"
#include "run/runcontrol.h"
#include "run/runhost.h"
#include "support/httpserver.h"
#include "support/itemclicks.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/workwindow.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A program folder holding two plan groups with plans 3 and 7 (listed in that order: xinwen before yingshi)
// and 9, an empty group, pending rows of plan 3 and rows of a plan that no longer exists.
class WorkConsoleTest : public ::testing::Test
{
protected:
    // Both databases are filled before a test body builds its window, because the window reads the
    // plan tree and the remembered selection as it starts.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Group 3 and plan 3 share a number on purpose or not, so lookups by id must not confuse
        // them. Group 2 has no plans and group 4 has another g_type, and neither may appear in the
        // tree. The recplansel text ',3,7' is the selection that a new window starts with.
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral(
                "delete from glist; delete from plan;"
                "insert into glist(g_id,g_name,g_type) "
                "values(1,'资讯','plan'),(2,'空组','plan'),(3,'博客','plan'),"
                "(4,'采集','cj');"
                "insert into plan(id,name,g_id) values(3,'新闻方案',1),(7,'影视方案',1),(9,'博客方案',3);"
                "update base set recplansel=',3,7'")));
        // Plan 3 gets three rows, of which 1 and 3 are pending: row 2 has actionflag 1, while row
        // 3 still counts although its postflag is 1. Row 4 belongs to plan 99, which has no entry
        // in the plan table.
        ASSERT_TRUE(folder.exec(
            folder.dataDb(),
            QStringLiteral(
                "insert into list(id,planid,title,link,actionflag,postflag,chkflag,errflag) values"
                "(1,3,'第一篇','https://a.example/1',0,0,1,0),(2,3,'已处理','https://a.example/2',1,1,0,0),"
                "(3,3,'第三篇','javascript:alert(1)',0,1,0,2),(4,99,'孤行','',0,0,0,0)")));
        // islock is a global that some tests switch on, so each test starts from the unlocked
        // state.
        DataConfig.islock = false;
        // Links are collected here instead of being opened. The function captures the fixture, so
        // it is usable only while the fixture lives.
        services().openUrl = [this](const QUrl &url) { opened.append(url); };
    }

    static QTreeWidget *tree(TFrm_work &w) { return w.findChild<QTreeWidget *>(QStringLiteral("CT_work")); }
    static QTableView *grid(TFrm_work &w) { return w.findChild<QTableView *>(QStringLiteral("D_list")); }
    // Callers rely on getting the plan and not the group of the same number: for "3" they take the
    // parent of the result as the plan's group. An id without a node gives no item, so check the
    // result where that can happen.
    static QTreeWidgetItem *planNode(TFrm_work &w, const QString &id)
    {
        return FindTreeNodeById(id, tree(w));
    }
    // Clicks happen on a shown window, as the user sees it.
    static void show(TFrm_work &w)
    {
        w.show();
        // A failed ASSERT in a helper returns from the helper only, so the test body would go on
        // after a window that was never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    static void clickPlan(TFrm_work &w, QTreeWidgetItem *node)
    {
        clickCell(tree(w), tree(w)->indexFromItem(node));
    }
    static void clickPlanCheckBox(TFrm_work &w, QTreeWidgetItem *node)
    {
        clickCheckBox(tree(w), tree(w)->indexFromItem(node));
    }
    static void click(TFrm_work &w, const QString &buttonName)
    {
        QTest::mouseClick(w.findChild<QPushButton *>(buttonName), Qt::LeftButton);
    }
    QStringList topCaptions(TFrm_work &w)
    {
        QStringList out;
        for (int i = 0; i < tree(w)->topLevelItemCount(); ++i)
            out.append(tree(w)->topLevelItem(i)->text(0));
        return out;
    }
    // The column name is pasted into the SQL text, so pass only a fixed column name. A failed
    // query or a table without rows gives a null string, which compares equal to an empty value.
    QString baseValue(const QString &column)
    {
        QSqlQuery query(DM->FConnbase());
        return query.exec(QStringLiteral("select ") + column + QStringLiteral(" from base")) && query.next()
                   ? query.value(0).toString()
                   : QString();
    }

    // Members are built in this order and destroyed in reverse, so the two guards exist before the
    // folder and the prompt recorder and go after them. Windows are locals of the test bodies and
    // are therefore gone before any of these members.
    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    // URLs passed to the openUrl service, in call order.
    QList<QUrl> opened;
};

// Records what the console starts, and can hold a step pending as the timer leaves it.
struct RecordingControl : RunControl
{
    // Ids of the rows whose run was requested, in order; an id and not a grid position, so sorting
    // cannot hide a wrong row.
    QStringList articles;
    int listRounds = 0;
    bool queueOnTick = false;
    int ticks = 0;
    int runs = 0;
    bool insideTick = false;
    bool ranInsideTick = false;
    void articleOfRow(const QString &rowId) override { articles.append(rowId); }
    void listRoundByHand() override { ++listRounds; }
    // With queueOnTick off it returns an empty step, meaning that there is nothing to run. With it
    // on, the decision is counted in ticks at once and the work is counted in runs only when the
    // returned step is called.
    Step tick() override
    {
        ++ticks;
        if (!queueOnTick)
            return {};
        // The step captures this object, so the control has to stay alive until a queued step has
        // run.
        return [this] {
            ranInsideTick = ranInsideTick || insideTick;
            ++runs;
        };
    }
};

} // namespace

TEST_F(WorkConsoleTest, StartsWithThePlanTreeAndTheRememberedSelection)
{
    // Written before the window is built, since the limit is picked up at start. The value counts
    // mebibytes: 3 becomes 3 * 1024 * 1024 = 3145728 bytes.
    ASSERT_TRUE(IniFile(folder.iniFile()).writeInteger(OvIni::Base, OvIni::BaseInflateLimit, 3));
    WorkWindow window;
    ASSERT_TRUE(window->isCreated());
    EXPECT_EQ(InflateBodyLimit(), 3ll * 1024 * 1024) << "[base] inflatelimit is read at start";
    // The limit is held outside the window, so it is set to 0 here to keep the 3 MiB from reaching
    // later tests.
    SetInflateBodyLimit(0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvinta3 v3.3.5"));
    EXPECT_EQ(window->windowIconText(), QStringLiteral("Orvinta3"));
    // Group 3 is listed before group 1, so tree order is not ascending id order. The stored
    // selection further down depends on this.
    EXPECT_EQ(topCaptions(*window), QStringList({QStringLiteral("博客"), QStringLiteral("资讯")}))
        << "the empty group and the other kinds stay out";
    EXPECT_EQ(window->checkedPlanIds(), QStringList({QStringLiteral("3"), QStringLiteral("7")}));
    EXPECT_TRUE(window->chkplanselect(QStringLiteral("7")));
    EXPECT_FALSE(window->chkplanselect(QStringLiteral("9")));
    EXPECT_FALSE(window->chkplanselect(QString()));

    // Starting from 3 and 7, these calls leave 9 and 7. The result is 9 before 7 because ids are
    // collected in tree order, neither by number nor by the time of checking.
    window->planselect(9, true);
    window->planselect(3, false);
    window->planselect(404, true); // no such node: nothing happens
    EXPECT_EQ(window->checkedPlanIds(), QStringList({QStringLiteral("9"), QStringLiteral("7")}));
    // A group's box follows its plans: 9 is the only plan of its group, so the group is fully
    // checked, while 7 is one of two, so its group is partial.
    EXPECT_EQ(planNode(*window, QStringLiteral("9"))->parent()->checkState(0), Qt::Checked);
    EXPECT_EQ(planNode(*window, QStringLiteral("7"))->parent()->checkState(0), Qt::PartiallyChecked);

    // Closing stores the selection in tree order, and the window's place and current plan in the INI file.
    runState().CurrentPlanId = QStringLiteral("7");
    // The current plan is set just before closing because closing is what writes it to the INI
    // file. The selection goes to the base table instead, with a comma before each id.
    window->close();
    EXPECT_EQ(baseValue(QStringLiteral("recplansel")), QStringLiteral(",9,7"));
    // Closing asks for a stop even when nothing is running.
    EXPECT_TRUE(runState().StopRequested);
    const IniFile ini(folder.iniFile());
    EXPECT_EQ(ini.readString(OvIni::Base, OvIni::BaseCurPlanId), QStringLiteral("7"));
    EXPECT_GT(ini.readInteger(OvIni::Show, OvIni::ShowWidth), 0);
}

TEST_F(WorkConsoleTest, SelectingAPlanShowsItsPendingRowsAndOnlyActionflagIsEditable)
{
    WorkWindow window;
    show(*window);
    QTreeWidgetItem *plan3 = planNode(*window, QStringLiteral("3"));
    ASSERT_TRUE(plan3);
    clickPlan(*window, plan3->parent()); // away from the plan first: a click on it must select it
    clickPlan(*window, plan3);
    EXPECT_EQ(runState().CurrentPlanId, QStringLiteral("3")) << "a checked plan becomes the current plan";

    PendingRowsModel *rows = window->pendingRows();
    // Rows 1 and 3 remain; row 2 is already processed and row 4 is of another plan.
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->fieldValue(0, QStringLiteral("title")).toString(), QStringLiteral("第一篇"));
    const int chk = rows->columnOf(QStringLiteral("chkflag"));
    const int action = rows->columnOf(QStringLiteral("actionflag"));
    // The model shows flags as words: chkflag is 1 in the first row and 0 in the second.
    EXPECT_EQ(rows->index(0, chk).data().toString(), QStringLiteral("Yes"));
    EXPECT_EQ(rows->index(1, chk).data().toString(), QStringLiteral("No"));
    EXPECT_EQ(rows->headerData(action, Qt::Horizontal).toString(), QStringLiteral("处理"));
    EXPECT_FALSE(rows->flags(rows->index(0, rows->columnOf(QStringLiteral("title")))) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid(*window)->isColumnHidden(action));
    const int id = rows->columnOf(QStringLiteral("id"));
    // The column must stay in the model although it is hidden, because a row is run by its id.
    ASSERT_GE(id, 0) << "the current row's id stays in the model";
    EXPECT_TRUE(grid(*window)->isColumnHidden(id));

    // The check box of a row writes actionflag at once; while a step runs the grid takes no edit.
    QTableView *view = grid(*window);
    // Reads the database rather than the model, so it proves that the edit was stored. A failed
    // read gives -1, which cannot pass for either flag value.
    const auto actionflagOfRow1 = [] {
        QSqlQuery query(DM->FconnData());
        return query.exec(QStringLiteral("select actionflag from list where id=1")) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    };
    // The same click is made twice, first read-only and then editable. The second one changing the
    // value shows that the first was refused and did not simply miss the box.
    window->setGridReadOnly(true);
    clickCheckBox(view, view->model()->index(0, action));
    EXPECT_EQ(actionflagOfRow1(), 0);
    window->setGridReadOnly(false);
    clickCheckBox(view, view->model()->index(0, action));
    EXPECT_EQ(actionflagOfRow1(), 1);

    // The link button opens web links only; a collected "javascript:" link is not handed on.
    const int link = rows->columnOf(QStringLiteral("link"));
    // The second row's link is "javascript:alert(1)". Both cells are clicked before the check, so
    // a single recorded URL means that the second click was turned down.
    clickCell(view, view->model()->index(0, link));
    clickCell(view, view->model()->index(1, link));
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://a.example/1"))}));

    // An unchecked plan can be looked at but does not become the current plan.
    clickPlan(*window, planNode(*window, QStringLiteral("9")));
    // Selecting an unchecked plan empties the current plan id rather than keeping 3. The grid is
    // empty because plan 9 has no rows in the list table.
    EXPECT_TRUE(runState().CurrentPlanId.isEmpty());
    EXPECT_EQ(rows->rowCount(), 0);
}

TEST_F(WorkConsoleTest, GridSortsByATitleClickFindsRowsAndFitsColumns)
{
    // The service keeps a plain pointer, so the control is declared before the window and is
    // destroyed after it.
    RecordingControl control;
    services().runControl = &control;
    WorkWindow window;
    show(*window);
    QTableView *view = grid(*window);
    // Sorting changes the order in the view's model, not in pendingRows(). Rows must therefore be
    // read through this model, while column numbers are the same in both.
    QAbstractItemModel *shown = view->model();
    QHeaderView *header = view->horizontalHeader();
    const int title = window->pendingRows()->columnOf(QStringLiteral("title"));

    clickSection(header, title);
    EXPECT_EQ(shown->index(0, title).data().toString(), QStringLiteral("第一篇"));
    clickSection(header, title); // again: the other way round
    EXPECT_EQ(shown->index(0, title).data().toString(), QStringLiteral("第三篇"));
    // Sorted downwards, the top row is id 3, whereas the query's first row is id 1. Recording "3"
    // shows that the clicked position was mapped back to its source row.
    doubleClickCell(view, shown->index(0, title));
    EXPECT_EQ(control.articles, QStringList({QStringLiteral("3")}))
        << "the row shown runs, not the row at that place in the query";

    view->setFocus();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    auto *find = window->findChild<GridFindDialog *>();
    ASSERT_TRUE(find && find->isVisible());
    auto *text = find->findChild<QLineEdit *>(QStringLiteral("findText"));
    auto *next = find->findChild<QPushButton *>(QStringLiteral("findNext"));
    typeText(text, QStringLiteral("一篇"));
    QTest::mouseClick(next, Qt::LeftButton);
    // The search walks the rows as displayed: 第三篇 is at 0 and 第一篇 at 1, so the part "一篇" is found
    // at 1. In query order it would have been 0.
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_TRUE(prompts.boxes.isEmpty());
    // The field is emptied first, since typing adds to the text that is already there.
    text->clear();
    typeText(text, QStringLiteral("没有的"));
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_FALSE(prompts.boxes.isEmpty());
    EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("没有找到：没有的"));

    // A reloaded query comes in its own order again.
    window->reloadPendingRows(QStringLiteral("3"));
    // Reloading drops the sort, so id 1 is on top again although the last click had sorted
    // downwards.
    EXPECT_EQ(shown->index(0, title).data().toString(), QStringLiteral("第一篇"));

    // A double click on a title's edge fits the column to its contents.
    const int errflag = window->pendingRows()->columnOf(QStringLiteral("errflag"));
    // Made too narrow for the contents, so that any fitting has to widen it.
    view->setColumnWidth(errflag, 12);
    doubleClickSectionEdge(header, errflag);
    EXPECT_GT(view->columnWidth(errflag), 12);
}

// A plan with more pending rows than the query reads at first: the grid opens on the first of them, and
// sorting and finding read the others, keeping the current row.
TEST_F(WorkConsoleTest, GridReadsRowsAsNeededAndSortingAndFindingSeeThemAll)
{
    // Must stay larger than the number of rows the grid reads at first, or the checks for a partly
    // read grid fail.
    constexpr int total = 1000;
    QString insert =
        QStringLiteral("insert into list(planid,title,link,actionflag,postflag,chkflag,errflag) values");
    // Builds one insert with a comma before every tuple but the first. Numbers are padded to four
    // digits, so i = 7 gives 行0007 and sorting as text agrees with sorting by number.
    for (int i = 1; i <= total; ++i)
        insert += QStringLiteral("%1(7,'行%2','https://b.example/%2',0,0,0,0)")
                      .arg(i == 1 ? QString() : QStringLiteral(","))
                      .arg(i, 4, 10, QLatin1Char('0'));
    ASSERT_TRUE(folder.exec(folder.dataDb(), insert));
    WorkWindow window;
    show(*window);
    clickPlan(*window, planNode(*window, QStringLiteral("7")));
    QTableView *view = grid(*window);
    QAbstractItemModel *shown = view->model();
    EXPECT_LT(shown->rowCount(), total) << "the grid opens without reading every row";
    const int title = window->pendingRows()->columnOf(QStringLiteral("title"));

    // The search starts from row 4, well before the wanted title, so it must run forward through
    // rows that have not been read yet.
    view->setCurrentIndex(shown->index(4, title));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    auto *find = window->findChild<GridFindDialog *>();
    ASSERT_TRUE(find);
    typeText(find->findChild<QLineEdit *>(QStringLiteral("findText")), QStringLiteral("行0900"));
    QTest::mouseClick(find->findChild<QPushButton *>(QStringLiteral("findNext")), Qt::LeftButton);
    EXPECT_EQ(shown->rowCount(), total);
    // Titles count from 1 and rows from 0, so 行0900 is at row 899.
    EXPECT_EQ(view->currentIndex().row(), 899);
    EXPECT_TRUE(prompts.boxes.isEmpty());
    find->close();

    window->reloadPendingRows(QStringLiteral("7"));
    // The reload has to go back to a partly read grid, otherwise the sort below would not prove
    // that it reads the rest itself.
    ASSERT_LT(shown->rowCount(), total);
    QHeaderView *header = view->horizontalHeader();
    clickSection(header, title);
    clickSection(header, title); // descending: the last row read comes first
    EXPECT_EQ(shown->rowCount(), total);
    // 行1000 is the last row of the query. It can only come first if every row was read before
    // sorting; sorting the first batch alone would put a smaller number here.
    EXPECT_EQ(shown->index(0, title).data().toString(), QStringLiteral("行1000"));
    EXPECT_EQ(shown->index(total - 1, title).data().toString(), QStringLiteral("行0001"));
    // Qt sets this attribute in setCursor and clears it in unsetCursor, so this checks that the
    // cursor was removed and not replaced by another one.
    EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor)) << "the busy cursor goes once the rows are read";
}

TEST_F(WorkConsoleTest, APlanCheckedByItselfIsValidatedAndAGroupCheckIsNot)
{
    // Accepts every plan except 9 and notes each id it is asked about, so the test can tell a plan
    // that passed from one that was never asked about.
    struct ValidatingControl : RunControl
    {
        QStringList checked;
        bool checkPlan(const QString &planId) override
        {
            checked.append(planId);
            return planId != QStringLiteral("9");
        }
    } control;
    services().runControl = &control;
    WorkWindow window;
    show(*window);
    // Clears the remembered selection, so that each click below turns a box on.
    window->findChild<QAction *>(QStringLiteral("unselall"))->trigger();
    auto *pages = window->findChild<QTabWidget *>(QStringLiteral("Pageinfo"));
    QTreeWidgetItem *plan9 = planNode(*window, QStringLiteral("9"));
    QTreeWidgetItem *news = planNode(*window, QStringLiteral("3"))->parent();

    clickPlanCheckBox(*window, plan9); // the only plan of its group
    // Exactly one question: neither the group following its only plan nor the box being cleared
    // again may ask a second time.
    EXPECT_EQ(control.checked, QStringList({QStringLiteral("9")}));
    EXPECT_EQ(plan9->checkState(0), Qt::Unchecked) << "a plan that is not valid is unchecked again";
    EXPECT_EQ(plan9->parent()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("Info")) << "the warning is shown";

    control.checked.clear();
    clickPlanCheckBox(*window, planNode(*window, QStringLiteral("3")));
    EXPECT_EQ(control.checked, QStringList({QStringLiteral("3")}));
    EXPECT_EQ(news->checkState(0), Qt::PartiallyChecked);
    // This click completes the group, whose box turns from partial to checked as a consequence.
    // That must not be taken for a click on the group, so 7 is still validated.
    clickPlanCheckBox(*window, planNode(*window, QStringLiteral("7"))); // the last one of its group
    EXPECT_EQ(control.checked, QStringList({QStringLiteral("3"), QStringLiteral("7")}));
    EXPECT_EQ(news->checkState(0), Qt::Checked);

    // Checking a group checks its plans without asking about each.
    clickPlanCheckBox(*window, news);
    // The group was fully checked, so the first click clears both plans. The second click is the
    // one that checks them.
    EXPECT_EQ(window->checkedPlanIds(), QStringList());
    control.checked.clear();
    clickPlanCheckBox(*window, news);
    EXPECT_EQ(control.checked, QStringList());
    EXPECT_EQ(window->checkedPlanIds(), QStringList({QStringLiteral("3"), QStringLiteral("7")}));
}

TEST(GridFind, FindsTheNextMatchingRowAndWrapsRound)
{
    QStandardItemModel model(4, 2);
    const char *cells[4][2] = {{"Alpha", "x"}, {"beta", "y"}, {"gamma", "Beta"}, {"delta", "z"}};
    // The model takes ownership of the items passed to setItem.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column)
            model.setItem(row, column, new QStandardItem(QString::fromLatin1(cells[row][column])));
    struct Case
    {
        QList<int> columns;
        QString text;
        // The current row, where the search starts after it: -1 makes row 0 the first one tried,
        // and the row itself is tried last.
        int from;
        Qt::CaseSensitivity cs;
        // Expected row, or -1 when nothing matches.
        int found;
    };
    // From row 1, "beta" is next met in row 2, through "Beta" in column 1. From row 2 the order is
    // 3, 0, 1, so row 1 is found. With column 0 alone, rows 2, 3 and 0 fail and the start row
    // matches itself. The case-sensitive search skips "beta" in row 1. An empty text matches
    // nothing.
    const Case cases[] = {{{0, 1}, QStringLiteral("beta"), -1, Qt::CaseInsensitive, 1},
                          {{0, 1}, QStringLiteral("beta"), 1, Qt::CaseInsensitive, 2},
                          {{0, 1}, QStringLiteral("beta"), 2, Qt::CaseInsensitive, 1}, // wraps round
                          {{0}, QStringLiteral("beta"), 1, Qt::CaseInsensitive, 1},    // only itself is left
                          {{0, 1}, QStringLiteral("Beta"), 0, Qt::CaseSensitive, 2},
                          {{0, 1}, QStringLiteral("omega"), 0, Qt::CaseInsensitive, -1},
                          {{0, 1}, QString(), 0, Qt::CaseInsensitive, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(findGridRow(&model, c.columns, c.text, c.from, c.cs), c.found)
            << c.text.toStdString() << " from " << c.from;
}

TEST_F(WorkConsoleTest, ConfigurationMenusGoThroughTheGuard)
{
    int opens = 0;
    services().lockPasswordMatches = [](const QString &typed, const QString &) { return typed == u"right"; };
    // One answer for each expected question. takeFirst needs a non-empty list, so a third question
    // would break the test.
    QStringList typed = {QStringLiteral("wrong"), QStringLiteral("right")};
    services().askLockPassword = [&]() -> std::optional<QString> { return typed.takeFirst(); };
    WorkWindow window;
    // In place of the collection-rule editor the program wires.
    registerConfigWindow(QStringLiteral("N1"), [&](const QString &) {
        // The flag has to be up while the opener runs, not merely before or after it.
        EXPECT_TRUE(runState().ConfigWindowOpen);
        ++opens;
    });
    QAction *n1 = window->findChild<QAction *>(QStringLiteral("N1"));
    ASSERT_TRUE(n1 && n1->isEnabled());
    EXPECT_TRUE(window->findChild<QAction *>(QStringLiteral("N4"))->isEnabled())
        << "the program wires the plan editor";

    // Working is raised by hand to stand for a run; the trigger must be refused with a message and
    // without calling the opener.
    runState().Working = true;
    n1->trigger();
    runState().Working = false;
    // A step still pending or unwinding (Working already cleared) refuses the same way.
    runControl().runMarked([&] { n1->trigger(); });
    EXPECT_EQ(opens, 0);
    ASSERT_EQ(prompts.boxes.size(), 2);
    EXPECT_EQ(prompts.boxes[0].text, WorkingMessage);
    EXPECT_EQ(prompts.boxes[1].text, WorkingMessage);
    EXPECT_FALSE(runState().ConfigWindowOpen);

    // The first trigger consumes "wrong" and shows the error, the second consumes "right" and
    // opens, and the third opens without asking. That makes two opens and an empty answer list.
    DataConfig.islock = true;
    n1->trigger();
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("您输入的密码错误"));
    n1->trigger();
    n1->trigger(); // the lock stays lifted: no further question
    EXPECT_EQ(opens, 2);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_FALSE(runState().ConfigWindowOpen);

    // An opener that throws still leaves the flag cleared.
    registerConfigWindow(QStringLiteral("N1"), [](const QString &) { throw std::runtime_error("boom"); });
    EXPECT_THROW(n1->trigger(), std::runtime_error);
    EXPECT_FALSE(runState().ConfigWindowOpen);
    // Takes the throwing opener out again, since registrations are not tied to this window's
    // lifetime.
    registerConfigWindow(QStringLiteral("N1"), {});
}

TEST_F(WorkConsoleTest, LockWithoutAPasswordOpensTheLockSettingsFirst)
{
    QString typedInLockSettings;
    // Without a stored password the lock action has to go through the lock settings (N34) first,
    // which is the path under test.
    BaseSettings.lockpwd.clear();
    WorkWindow window;
    // In place of the lock settings window the program wires in.
    registerConfigWindow(QStringLiteral("N34"), [&](const QString &) {
        EXPECT_TRUE(runState().ConfigWindowOpen);
        // Stands for the user's input: empty on the first pass and filled on the second. The lock
        // action looks at the password again after this opener returns and locks only if there is
        // one.
        BaseSettings.lockpwd = typedInLockSettings;
    });
    QAction *lock = window->findChild<QAction *>(QStringLiteral("N35"));
    lock->trigger(); // no password set there: the lock stays off, silently
    EXPECT_FALSE(DataConfig.islock);
    EXPECT_TRUE(prompts.boxes.isEmpty());

    typedInLockSettings = QStringLiteral("secret-hash");
    lock->trigger();
    EXPECT_TRUE(DataConfig.islock);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("软件配置窗口已经锁定"));
    EXPECT_FALSE(runState().ConfigWindowOpen);
    // The opener refers to locals of this test, and the password and lock flag are globals, so all
    // three are reset before the test ends.
    registerConfigWindow(QStringLiteral("N34"), {});
    BaseSettings.lockpwd.clear();
    DataConfig.islock = false;
}

TEST_F(WorkConsoleTest, TheTimerOnlyQueuesTheStepItDecidesAndNothingStartsWhileItIsPending)
{
    RecordingControl control;
    // Makes the tick hand back a step; otherwise nothing would be pending and the clicks below
    // would be accepted.
    control.queueOnTick = true;
    services().runControl = &control;
    WorkWindow window;
    show(*window);
    QTimer *timer = window->findChild<QTimer *>(QStringLiteral("Timer_timeout"));
    ASSERT_TRUE(timer);
    // Raises the timer's signal directly, so the test need not wait for the interval and the slot
    // has finished when this returns.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(control.ticks, 1);
    EXPECT_EQ(control.runs, 0) << "the step waits for the event loop";

    // While it is pending the buttons and a double click on a row start nothing.
    click(*window, QStringLiteral("Btn_dol"));
    QTableView *view = grid(*window);
    doubleClickCell(view, view->model()->index(0, window->pendingRows()->columnOf(QStringLiteral("title"))));
    EXPECT_EQ(control.listRounds, 0);
    EXPECT_TRUE(control.articles.isEmpty());
    // One message for the button and one for the double click: both are refused while the step has
    // not even begun.
    ASSERT_EQ(prompts.boxes.size(), 2);
    EXPECT_EQ(prompts.boxes[0].text, WorkingMessage);

    // Delivers the queued step, which runs once and ends the pending state.
    QCoreApplication::processEvents();
    EXPECT_EQ(control.runs, 1);
    EXPECT_FALSE(control.ranInsideTick);
    click(*window, QStringLiteral("Btn_dol"));
    EXPECT_EQ(control.listRounds, 1) << "once the step has returned the button works again";
}

TEST_F(WorkConsoleTest, UnreadableTablesAreReportedAndTheWindowStillStarts)
{
    // Renaming the table makes the query for pending rows fail while the plan tree can still be
    // read, so the window has plans to click.
    ASSERT_TRUE(folder.exec(folder.dataDb(), QStringLiteral("alter table list rename to list_gone")));
    {
        // This window lives in its own block, so it is gone before the plan table is renamed and
        // the second window is built.
        WorkWindow window;
        ASSERT_TRUE(window->isCreated());
        show(*window);
        clickPlan(*window, planNode(*window, QStringLiteral("7")));
        EXPECT_EQ(window->pendingRows()->rowCount(), 0);
        // The message names the plan, here 7, so the log tells which one could not be read.
        EXPECT_TRUE(window->logViews()
                        .view(WorkView::Info)
                        ->text()
                        .contains(QStringLiteral("错误：无法读取方案的待处理文章：影视方案")));
    }
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("alter table plan rename to plan_gone")));
    WorkWindow window;
    ASSERT_TRUE(window->isCreated());
    // Without the plan table not even the groups are listed, yet the window counts as created.
    EXPECT_EQ(tree(*window)->topLevelItemCount(), 0);
    EXPECT_TRUE(
        window->logViews().view(WorkView::Info)->text().contains(QStringLiteral("错误：无法读取方案列表")));
}

TEST_F(WorkConsoleTest, TheProgramsWiringReachesTheWindow)
{
    WorkWindow window;
    // Start-up may have logged lines already, and the comparison below is with the whole text.
    window->logViews().view(WorkView::Info)->clearLines();
    window->TryExcepts(std::runtime_error("坏了"));
    AddWorkLog(WorkView::Info, QStringLiteral("<b>x</b>"), LogColour::Black);
    // An exception is logged with its type name before its message. The second line keeps its
    // tags, so logged text is shown as it is and not rendered as markup.
    EXPECT_EQ(window->logViews().view(WorkView::Info)->text(),
              QStringLiteral("错误：(std::runtime_error)坏了\n<b>x</b>"));

    // Free functions called by the network side; they reach the window's status label and progress
    // bar without being given the window.
    NetStatusText(QStringLiteral("下载中"));
    NetProgress(40);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("SBarPanel0"))->text(), QStringLiteral("下载中"));
    EXPECT_EQ(window->findChild<QProgressBar *>(QStringLiteral("PBar"))->value(), 40);
    runHost().clearProgress();
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("SBarPanel0"))->text().isEmpty());
    EXPECT_EQ(window->findChild<QProgressBar *>(QStringLiteral("PBar"))->value(), 0);

    SetBusyCursor(true);
    EXPECT_EQ(grid(*window)->cursor().shape(), Qt::BusyCursor);
    SetBusyCursor(false);
    EXPECT_NE(grid(*window)->cursor().shape(), Qt::BusyCursor);

    // The editors' console service: a refill keeps what is checked now, not what was remembered at start.
    window->planselect(9, true);
    window->planselect(3, false);
    consoleService().refillPlanTree();
    // The fixture stored ',3,7', so getting 9 and 7 back shows that the refill carried over the
    // boxes as they stood just before it.
    EXPECT_EQ(consoleService().recplansel(), QStringLiteral(",9,7"));
    EXPECT_EQ(window->checkedPlanIds(), QStringList({QStringLiteral("9"), QStringLiteral("7")}));
}

TEST_F(WorkConsoleTest, TheRunHostShowsThePlanTreeAsDataAndSelectsAsAClickDoes)
{
    WorkWindow window;
    RunHost &host = runHost();
    // The window itself is the run host. The cast to its base comes first so that like addresses
    // are compared.
    ASSERT_EQ(&host, static_cast<RunHost *>(&*window));

    const QList<PlanNode> nodes = host.planNodes();
    QStringList shown;
    // Turns each node into one line: two spaces before a plan, [x] when checked, * when selected.
    // Order, level and state can then be compared in one go.
    for (const PlanNode &node : nodes)
        shown.append((node.isPlan ? QStringLiteral("  ") : QString()) + node.name +
                     (node.checked ? QStringLiteral(" [x]") : QString()) +
                     (node.selected ? QStringLiteral(" *") : QString()));
    EXPECT_EQ(shown,
              QStringList({QStringLiteral("博客"), QStringLiteral("  博客方案"), QStringLiteral("资讯 [x]"),
                           QStringLiteral("  新闻方案 [x] *"), QStringLiteral("  影视方案 [x]")}))
        << "the first checked plan is selected at start";

    // Selecting by id has the effects of a click: the current plan changes, the chosen plan turns
    // red and the earlier one loses the colour.
    host.selectPlan(QStringLiteral("7"));
    EXPECT_EQ(runState().CurrentPlanId, QStringLiteral("7"));
    EXPECT_EQ(planNode(*window, QStringLiteral("7"))->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(planNode(*window, QStringLiteral("3"))->foreground(0).color(), QColor(Qt::red));
    // An empty id selects the first top-level node, which is a group.
    host.selectPlan(QString());
    EXPECT_EQ(tree(*window)->currentItem(), tree(*window)->topLevelItem(0));
    EXPECT_EQ(runState().CurrentPlanId, QStringLiteral("7")) << "a group leaves the current plan";

    // The first argument is the short text for the icon and the second is the window title.
    host.setTitles(QStringLiteral("影视方案  -  Orvinta3"), QStringLiteral("影视方案  -  Orvinta3 v3.3.5"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("影视方案  -  Orvinta3 v3.3.5"));
    EXPECT_EQ(window->windowIconText(), QStringLiteral("影视方案  -  Orvinta3"));
}

TEST(WorkConsoleLogic, AutomaticStartAndSelectionText)
{
    struct Case
    {
        bool isauto;
        QStringList args;
        bool wanted;
    };
    // The setting alone is enough. Without it an argument has to ask for the start: "/AUTOstart"
    // counts whatever its case, while the shorter "/aut" does not.
    const Case cases[] = {{false, {QStringLiteral("OV3base")}, false},
                          {false, {QStringLiteral("OV3base"), QStringLiteral("/AUTOstart")}, true},
                          {false, {QStringLiteral("OV3base"), QStringLiteral("/aut")}, false},
                          {true, {QStringLiteral("OV3base")}, true}};
    for (const Case &c : cases)
        EXPECT_EQ(autoStartWanted(c.isauto, c.args), c.wanted) << c.args.join(u' ').toStdString();

    // Every id gets a comma before it, the first included, and an empty list gives an empty text.
    // Reading back skips empty parts, so ",3,,7," still gives 3 and 7.
    EXPECT_EQ(planSelectionText({QStringLiteral("3"), QStringLiteral("7")}), QStringLiteral(",3,7"));
    EXPECT_EQ(planSelectionText({}), QString());
    EXPECT_EQ(planSelectionIds(QStringLiteral(",3,,7,")),
              QStringList({QStringLiteral("3"), QStringLiteral("7")}));
}

TEST(WorkConsoleLogic, ResultPageMarksSectionsAndIsPrivate)
{
    const QString html = resultPageHtml(QStringLiteral(">>文章标题：t\n>>发布返回信息：[ok]"));
    // Each label from ">>" up to the full-width colon is wrapped in green, with its angle brackets
    // escaped, and its value follows on a new line. The line break between the two sections is
    // kept.
    EXPECT_EQ(html, QStringLiteral("<br><br><font color=\"green\" >&gt;&gt;文章标题：</font><br>t\n"
                                   "<br><br><font color=\"green\" >&gt;&gt;发布返回信息：</font><br>[ok]"));
    const QString file = writeResultPage(html);
    ASSERT_FALSE(file.isEmpty());
    // Masks the permissions down to reading by group and others and expects neither bit.
    EXPECT_EQ(QFile(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // The page was written outside the fixture's hands, so the test deletes it itself.
    QFile::remove(file);
}

TEST_F(WorkConsoleTest, WelcomePageComesFromTheUpdateServerOrTheLocalFile)
{
    LoopbackHttpServer http;
    int requests = 0;
    http.server().Get("/good/update/mwelcome.html", [&](const httplib::Request &, httplib::Response &res) {
        ++requests;
        res.set_content("<html><body><h1>welcome to orvinta</h1>remote</body></html>",
                        "text/html; charset=utf-8");
    });
    // Answers successfully but with a page that lacks the welcome heading, as a login portal in
    // between might. A successful answer alone must not replace the local page.
    http.server().Get("/bad/update/mwelcome.html", [&](const httplib::Request &, httplib::Response &res) {
        ++requests;
        res.set_content("<html><body>portal login</body></html>", "text/html; charset=utf-8");
    });
    http.server().set_keep_alive_max_count(1); // each answer closes its connection: the server stops at once
    http.start();
    ASSERT_TRUE(writeTestFile(folder.file(QStringLiteral("welcome.html")), "<p>local page</p>"));
    // Puts the real HTTP fetcher into the service, so the requests do reach the loopback server.
    Installed fetcher(services().fetchWelcomePage, fetchWelcomePageOverHttp);

    struct Case
    {
        QString updateUrl;
        QString shown;
    };
    const Case cases[] = {{http.url(QStringLiteral("/good")), QStringLiteral("remote")},
                          {http.url(QStringLiteral("/bad")), QStringLiteral("local page")},
                          {QString(), QStringLiteral("local page")}};
    for (const Case &c : cases) {
        // The address is written before the window is built, and each case gets a new window, so
        // no page from the case before can satisfy the check.
        IniFile(folder.iniFile()).writeString(OvIni::Product, QStringLiteral("updateurl"), c.updateUrl);
        WorkWindow window;
        // The page is in place when this returns; the check below does not wait for anything.
        window->loadWelcomePage();
        EXPECT_TRUE(
            window->findChild<QTextBrowser *>(QStringLiteral("Webinfo"))->toPlainText().contains(c.shown))
            << c.updateUrl.toStdString();
    }
    // Three cases but two requests, one each for the good and the bad address.
    EXPECT_EQ(requests, 2) << "no update server configured: no request";
}

TEST_F(WorkConsoleTest, DoubleClickWheelAndTrayGoWhereTheyShould)
{
    QStringList planEditorOpens;
    WorkWindow window;
    // In place of the plan editor the program wires.
    registerConfigWindow(QStringLiteral("N4"), [&](const QString &) {
        // The clicked plan reaches the editor through BaseSettings.recplan, so it must be set
        // before the opener is called.
        planEditorOpens.append(QString::number(BaseSettings.recplan));
    });
    show(*window);
    QTreeWidget *plans = tree(*window);
    doubleClickCell(plans, plans->indexFromItem(planNode(*window, QStringLiteral("9"))));
    EXPECT_EQ(planEditorOpens, QStringList({QStringLiteral("9")}));
    doubleClickCell(plans, plans->indexFromItem(plans->topLevelItem(0))); // a group opens nothing (it folds)
    EXPECT_EQ(planEditorOpens, QStringList({QStringLiteral("9")}));
    // The opener refers to a local list of this test, so it must not stay registered.
    registerConfigWindow(QStringLiteral("N4"), {});

    // The wheel over the grid moves the current row by one per step.
    clickPlan(*window, planNode(*window, QStringLiteral("3")));
    QTableView *rows = grid(*window);
    rows->setCurrentIndex(rows->model()->index(0, 0));
    // 120 is the angle Qt reports for one notch of a usual wheel, and a negative value means
    // turning towards the user, hence down. The event goes to the viewport, where an item view
    // receives its mouse input.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(rows->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(rows->currentIndex().row(), 1);
    wheel(-120); // the last row stays the last row
    EXPECT_EQ(rows->currentIndex().row(), 1);
    wheel(120);
    EXPECT_EQ(rows->currentIndex().row(), 0);

    // The tray's "自动运行" switches automatic mode and the run buttons both ways.
    QAction *ballRun = window->findChild<QAction *>(QStringLiteral("ballrun"));
    auto *start = window->findChild<QPushButton *>(QStringLiteral("Btn_auto"));
    auto *stop = window->findChild<QPushButton *>(QStringLiteral("Btn_stop"));
    // The same action is used for both directions, so the second trigger must undo the first. The
    // start and stop buttons are enabled in turn, never both at once.
    ballRun->trigger();
    EXPECT_TRUE(runState().AutoMode);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    ballRun->trigger();
    EXPECT_FALSE(runState().AutoMode);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(WorkConsoleTest, ClosingDuringARunOnlyStopsItAndReleasesAfterTheLoop)
{
    // Counts the two calls apart, because stopping transfers and releasing resources must happen
    // at different times.
    struct ReleasingControl : RunControl
    {
        int aborted = 0;
        int released = 0;
        void abortTransfers() override { ++aborted; }
        void releaseAfterRun() override { ++released; }
    } control;
    // The window still calls the control while it is being destroyed, so the control lives outside
    // the inner block.
    services().runControl = &control;
    {
        WorkWindow window;
        // Marks a run as active without a real step, so that closing takes the path for a running
        // console.
        runState().Working = true;
        window->close();
        EXPECT_TRUE(runState().StopRequested);
        EXPECT_EQ(control.aborted, 1);
        EXPECT_EQ(control.released, 0) << "a running step may still use what the run control holds";
        // With the timer stopped, no further step can be decided after closing.
        EXPECT_FALSE(window->findChild<QTimer *>(QStringLiteral("Timer_timeout"))->isActive());
        // Gives a release that was merely queued by the close the chance to run, so the next check
        // would catch it.
        QCoreApplication::processEvents();
        EXPECT_EQ(control.released, 0) << "not while the event loop still runs";
    }
    EXPECT_EQ(control.released, 1) << "once the loop is over and the window goes";
}
