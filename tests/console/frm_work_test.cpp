#include "console/configwindows.h"
#include "console/frm_work.h"
#include "console/logview.h"
#include "console/pendingrows.h"
#include "console/workconsole.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/pagedecode.h"
#include "engine/platform/inifile.h"
#include "engine/platform/runstate.h"
#include "gui/gridfind.h"
#include "gui/grouptreeview.h"
#include "run/runcontrol.h"
#include "support/httpserver.h"
#include "support/programfolder.h"
#include "support/recording.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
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

// A program folder holding two plan groups with plans 3 and 7 and 9, an empty group, pending rows of plan 3
// and rows of a plan that no longer exists.
class WorkConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral(
                "delete from glist; delete from plan;"
                "insert into glist(g_id,g_name,g_type) "
                "values(1,'资讯','plan'),(2,'空组','plan'),(3,'博客','plan'),"
                "(4,'采集','cj');"
                "insert into plan(id,name,g_id) values(3,'新闻方案',1),(7,'科技方案',1),(9,'博客方案',3);"
                "update base set recplansel=',3,7'")));
        ASSERT_TRUE(folder.exec(
            folder.dataDb(),
            QStringLiteral(
                "insert into list(id,planid,title,link,actionflag,postflag,chkflag,errflag) values"
                "(1,3,'第一篇','https://a.example/1',0,0,1,0),(2,3,'已处理','https://a.example/2',1,1,0,0),"
                "(3,3,'第三篇','javascript:alert(1)',0,1,0,2),(4,99,'孤行','',0,0,0,0)")));
        runState().Working = runState().AutoMode = runState().StopRequested = runState().ConfigWindowOpen =
            false;
        runState().CurrentPlanId.clear();
        DataConfig.islock = false;
        services().openUrl = [this](const QUrl &url) { opened.append(url); };
    }
    void TearDown() override { services().openUrl = nullptr; }

    QTreeWidget *tree(TFrm_work &w) { return w.findChild<QTreeWidget *>(QStringLiteral("CT_work")); }
    QTableView *grid(TFrm_work &w) { return w.findChild<QTableView *>(QStringLiteral("D_list")); }
    QStringList topCaptions(TFrm_work &w)
    {
        QStringList out;
        for (int i = 0; i < tree(w)->topLevelItemCount(); ++i)
            out.append(tree(w)->topLevelItem(i)->text(0));
        return out;
    }
    QString baseValue(const QString &column)
    {
        QSqlQuery query(DM->FConnbase());
        return query.exec(QStringLiteral("select ") + column + QStringLiteral(" from base")) && query.next()
                   ? query.value(0).toString()
                   : QString();
    }

    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    QList<QUrl> opened;
};

} // namespace

TEST_F(WorkConsoleTest, StartsWithThePlanTreeAndTheRememberedSelection)
{
    ASSERT_TRUE(IniFile(folder.iniFile()).writeInteger(OvIni::Base, OvIni::BaseInflateLimit, 3));
    TFrm_work window;
    ASSERT_TRUE(window.isCreated());
    EXPECT_EQ(InflateBodyLimit(), 3ll * 1024 * 1024) << "[base] inflatelimit is read at start";
    SetInflateBodyLimit(0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvinta3 v3.3.5"));
    EXPECT_EQ(topCaptions(window), QStringList({QStringLiteral("博客"), QStringLiteral("资讯")}))
        << "the empty group and the other kinds stay out";
    EXPECT_EQ(window.checkedPlanIds(), QStringList({QStringLiteral("3"), QStringLiteral("7")}));
    EXPECT_TRUE(window.chkplanselect(QStringLiteral("7")));
    EXPECT_FALSE(window.chkplanselect(QStringLiteral("9")));
    EXPECT_FALSE(window.chkplanselect(QString()));

    window.planselect(9, true);
    window.planselect(3, false);
    window.planselect(404, true); // no such node: nothing happens
    EXPECT_EQ(window.checkedPlanIds(), QStringList({QStringLiteral("9"), QStringLiteral("7")}));
    EXPECT_EQ(FindTreeNodeById(QStringLiteral("9"), tree(window))->parent()->checkState(0), Qt::Checked);
    EXPECT_EQ(FindTreeNodeById(QStringLiteral("7"), tree(window))->parent()->checkState(0),
              Qt::PartiallyChecked);

    // Closing stores the selection in tree order, and the window's place and current plan in the INI file.
    runState().CurrentPlanId = QStringLiteral("7");
    window.close();
    EXPECT_EQ(baseValue(QStringLiteral("recplansel")), QStringLiteral(",9,7"));
    EXPECT_TRUE(runState().StopRequested);
    const IniFile ini(folder.iniFile());
    EXPECT_EQ(ini.readString(OvIni::Base, OvIni::BaseCurPlanId), QStringLiteral("7"));
    EXPECT_GT(ini.readInteger(OvIni::Show, OvIni::ShowWidth), 0);
}

TEST_F(WorkConsoleTest, SelectingAPlanShowsItsPendingRowsAndOnlyActionflagIsEditable)
{
    TFrm_work window;
    QTreeWidgetItem *plan3 = FindTreeNodeById(QStringLiteral("3"), tree(window));
    ASSERT_TRUE(plan3);
    tree(window)->setCurrentItem(plan3);
    EXPECT_EQ(runState().CurrentPlanId, QStringLiteral("3")) << "a checked plan becomes the current plan";

    PendingRowsModel *rows = window.pendingRows();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->fieldValue(0, QStringLiteral("title")).toString(), QStringLiteral("第一篇"));
    const int chk = rows->columnOf(QStringLiteral("chkflag"));
    const int action = rows->columnOf(QStringLiteral("actionflag"));
    EXPECT_EQ(rows->index(0, chk).data().toString(), QStringLiteral("Yes"));
    EXPECT_EQ(rows->index(1, chk).data().toString(), QStringLiteral("No"));
    EXPECT_EQ(rows->headerData(action, Qt::Horizontal).toString(), QStringLiteral("处理"));
    EXPECT_FALSE(rows->flags(rows->index(0, rows->columnOf(QStringLiteral("title")))) & Qt::ItemIsEditable);
    EXPECT_TRUE(rows->flags(rows->index(0, action)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(grid(window)->isColumnHidden(action));
    EXPECT_TRUE(grid(window)->isColumnHidden(rows->columnOf(QStringLiteral("hashlink"))));

    ASSERT_TRUE(rows->setData(rows->index(0, action), Qt::Checked, Qt::CheckStateRole));
    QSqlQuery query(DM->FconnData());
    ASSERT_TRUE(query.exec(QStringLiteral("select actionflag from list where id=1")) && query.next());
    EXPECT_TRUE(query.value(0).toBool());

    // The link button opens web links only; a collected "javascript:" link is not handed on.
    const int link = rows->columnOf(QStringLiteral("link"));
    emit grid(window)->clicked(rows->index(0, link));
    emit grid(window)->clicked(rows->index(1, link));
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://a.example/1"))}));

    // An unchecked plan can be looked at but does not become the current plan.
    tree(window)->setCurrentItem(FindTreeNodeById(QStringLiteral("9"), tree(window)));
    EXPECT_TRUE(runState().CurrentPlanId.isEmpty());
    EXPECT_EQ(rows->rowCount(), 0);
}

TEST_F(WorkConsoleTest, GridSortsByATitleClickFindsRowsAndFitsColumns)
{
    struct RecordingControl : RunControl
    {
        QStringList articles;
        void articleOfRow(const QString &rowId) override { articles.append(rowId); }
    } control;
    services().runControl = &control;
    TFrm_work window;
    tree(window)->setCurrentItem(FindTreeNodeById(QStringLiteral("3"), tree(window)));
    QTableView *view = grid(window);
    QAbstractItemModel *shown = view->model();
    QHeaderView *header = view->horizontalHeader();
    const int title = window.pendingRows()->columnOf(QStringLiteral("title"));

    header->setSortIndicator(title, Qt::DescendingOrder);
    EXPECT_EQ(shown->index(0, title).data().toString(), QStringLiteral("第三篇"));
    emit view->doubleClicked(shown->index(0, title));
    EXPECT_EQ(control.articles, QStringList({QStringLiteral("3")}))
        << "the row shown runs, not the row at that place in the query";

    window.findChild<QAction *>(QStringLiteral("gridfind"))->trigger();
    auto *find = window.findChild<GridFindDialog *>();
    ASSERT_TRUE(find);
    find->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("一篇"));
    EXPECT_TRUE(find->findNext());
    EXPECT_EQ(view->currentIndex().row(), 1);
    find->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("没有的"));
    EXPECT_FALSE(find->findNext());
    EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("没有找到：没有的"));

    // A reloaded query comes in its own order again.
    reloadPendingRows(QStringLiteral("3"));
    EXPECT_EQ(shown->index(0, title).data().toString(), QStringLiteral("第一篇"));

    // A double click on a title's edge fits the column to its contents.
    const int errflag = window.pendingRows()->columnOf(QStringLiteral("errflag"));
    view->setColumnWidth(errflag, 3);
    emit header->sectionHandleDoubleClicked(errflag);
    EXPECT_GT(view->columnWidth(errflag), 3);
    services().runControl = nullptr;
}

TEST_F(WorkConsoleTest, APlanCheckedByItselfIsValidatedAndAGroupCheckIsNot)
{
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
    TFrm_work window;
    window.findChild<QAction *>(QStringLiteral("unselall"))->trigger();
    QTreeWidget *plans = tree(window);
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("Pageinfo"));
    QTreeWidgetItem *plan9 = FindTreeNodeById(QStringLiteral("9"), plans);
    QTreeWidgetItem *news = FindTreeNodeById(QStringLiteral("3"), plans)->parent();

    plan9->setCheckState(0, Qt::Checked); // the only plan of its group
    EXPECT_EQ(control.checked, QStringList({QStringLiteral("9")}));
    EXPECT_EQ(plan9->checkState(0), Qt::Unchecked) << "a plan that is not valid is unchecked again";
    EXPECT_EQ(plan9->parent()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("Info")) << "the warning is shown";

    control.checked.clear();
    FindTreeNodeById(QStringLiteral("3"), plans)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(control.checked, QStringList({QStringLiteral("3")}));
    EXPECT_EQ(news->checkState(0), Qt::PartiallyChecked);
    FindTreeNodeById(QStringLiteral("7"), plans)->setCheckState(0, Qt::Checked); // the last one of its group
    EXPECT_EQ(control.checked, QStringList({QStringLiteral("3"), QStringLiteral("7")}));
    EXPECT_EQ(news->checkState(0), Qt::Checked);

    // Checking a group checks its plans without asking about each.
    news->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(window.checkedPlanIds(), QStringList());
    control.checked.clear();
    news->setCheckState(0, Qt::Checked);
    EXPECT_EQ(control.checked, QStringList());
    EXPECT_EQ(window.checkedPlanIds(), QStringList({QStringLiteral("3"), QStringLiteral("7")}));
    services().runControl = nullptr;
}

TEST(GridFind, FindsTheNextMatchingRowAndWrapsRound)
{
    QStandardItemModel model(4, 2);
    const char *cells[4][2] = {{"Alpha", "x"}, {"beta", "y"}, {"gamma", "Beta"}, {"delta", "z"}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column)
            model.setItem(row, column, new QStandardItem(QString::fromLatin1(cells[row][column])));
    struct Case
    {
        QList<int> columns;
        QString text;
        int from;
        Qt::CaseSensitivity cs;
        int found;
    };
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
    registerConfigWindow(QStringLiteral("N1"), [&](const QString &) {
        EXPECT_TRUE(runState().ConfigWindowOpen);
        ++opens;
    });
    services().lockPasswordMatches = [](const QString &typed, const QString &) { return typed == u"right"; };
    QStringList typed = {QStringLiteral("wrong"), QStringLiteral("right")};
    services().askLockPassword = [&]() -> std::optional<QString> { return typed.takeFirst(); };
    TFrm_work window;
    QAction *n1 = window.findChild<QAction *>(QStringLiteral("N1"));
    ASSERT_TRUE(n1 && n1->isEnabled());
    EXPECT_FALSE(window.findChild<QAction *>(QStringLiteral("N72"))->isEnabled())
        << "no window registered yet";

    runState().Working = true;
    n1->trigger();
    runState().Working = false;
    EXPECT_EQ(opens, 0);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, WorkingMessage);
    EXPECT_FALSE(runState().ConfigWindowOpen);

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
    registerConfigWindow(QStringLiteral("N1"), {});
}

TEST_F(WorkConsoleTest, LockWithoutAPasswordOpensTheLockSettingsFirst)
{
    QString typedInLockSettings;
    registerConfigWindow(QStringLiteral("N34"), [&](const QString &) {
        EXPECT_TRUE(runState().ConfigWindowOpen);
        BaseSettings.lockpwd = typedInLockSettings;
    });
    BaseSettings.lockpwd.clear();
    TFrm_work window;
    QAction *lock = window.findChild<QAction *>(QStringLiteral("N35"));
    lock->trigger(); // no password set there: the lock stays off, silently
    EXPECT_FALSE(DataConfig.islock);
    EXPECT_TRUE(prompts.boxes.isEmpty());

    typedInLockSettings = QStringLiteral("secret-hash");
    lock->trigger();
    EXPECT_TRUE(DataConfig.islock);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("软件配置窗口已经锁定"));
    EXPECT_FALSE(runState().ConfigWindowOpen);
    registerConfigWindow(QStringLiteral("N34"), {});
    BaseSettings.lockpwd.clear();
    DataConfig.islock = false;
}

TEST_F(WorkConsoleTest, TheTimerOnlyQueuesTheStepItDecides)
{
    struct QueueingControl : RunControl
    {
        int ticks = 0;
        int runs = 0;
        bool insideTick = false;
        bool ranInsideTick = false;
        Step tick() override
        {
            ++ticks;
            return [this] {
                ranInsideTick = ranInsideTick || insideTick;
                ++runs;
            };
        }
    } control;
    services().runControl = &control;
    TFrm_work window;
    QTimer *timer = window.findChild<QTimer *>(QStringLiteral("Timer_timeout"));
    ASSERT_TRUE(timer);
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(control.ticks, 1);
    EXPECT_EQ(control.runs, 0) << "the step waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(control.runs, 1);
    EXPECT_FALSE(control.ranInsideTick);
    services().runControl = nullptr;
}

TEST_F(WorkConsoleTest, UnreadableTablesAreReportedAndTheWindowStillStarts)
{
    ASSERT_TRUE(folder.exec(folder.dataDb(), QStringLiteral("alter table list rename to list_gone")));
    {
        TFrm_work window;
        ASSERT_TRUE(window.isCreated());
        tree(window)->setCurrentItem(FindTreeNodeById(QStringLiteral("7"), tree(window)));
        EXPECT_EQ(window.pendingRows()->rowCount(), 0);
        EXPECT_TRUE(window.logViews()
                        .view(WorkView::Info)
                        ->text()
                        .contains(QStringLiteral("错误：无法读取方案的待处理文章：科技方案")));
    }
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("alter table plan rename to plan_gone")));
    TFrm_work window;
    ASSERT_TRUE(window.isCreated());
    EXPECT_EQ(tree(window)->topLevelItemCount(), 0);
    EXPECT_TRUE(
        window.logViews().view(WorkView::Info)->text().contains(QStringLiteral("错误：无法读取方案列表")));
}

TEST_F(WorkConsoleTest, ExceptionsAndPlainTextReachTheWorkRecord)
{
    TFrm_work window;
    window.logViews().view(WorkView::Info)->clearLines();
    window.TryExcepts(std::runtime_error("坏了"));
    AddWorkLog(WorkView::Info, QStringLiteral("<b>x</b>"), LogColour::Black);
    EXPECT_EQ(window.logViews().view(WorkView::Info)->text(),
              QStringLiteral("错误：(std::runtime_error)坏了\n<b>x</b>"));
}

TEST(WorkConsoleLogic, AutomaticStartAndSelectionText)
{
    struct Case
    {
        bool isauto;
        QStringList args;
        bool wanted;
    };
    const Case cases[] = {{false, {QStringLiteral("OV3base")}, false},
                          {false, {QStringLiteral("OV3base"), QStringLiteral("/AUTOstart")}, true},
                          {false, {QStringLiteral("OV3base"), QStringLiteral("/aut")}, false},
                          {true, {QStringLiteral("OV3base")}, true}};
    for (const Case &c : cases)
        EXPECT_EQ(autoStartWanted(c.isauto, c.args), c.wanted) << c.args.join(u' ').toStdString();

    EXPECT_EQ(planSelectionText({QStringLiteral("3"), QStringLiteral("7")}), QStringLiteral(",3,7"));
    EXPECT_EQ(planSelectionText({}), QString());
    EXPECT_EQ(planSelectionIds(QStringLiteral(",3,,7,")),
              QStringList({QStringLiteral("3"), QStringLiteral("7")}));
}

TEST(WorkConsoleLogic, ResultPageMarksSectionsAndIsPrivate)
{
    const QString html = resultPageHtml(QStringLiteral(">>文章标题：t\n>>发布返回信息：[ok]"));
    EXPECT_EQ(html, QStringLiteral("<br><br><font color=\"green\" >&gt;&gt;文章标题：</font><br>t\n"
                                   "<br><br><font color=\"green\" >&gt;&gt;发布返回信息：</font><br>[ok]"));
    const QString file = writeResultPage(html);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QFile(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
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
    http.server().Get("/bad/update/mwelcome.html", [&](const httplib::Request &, httplib::Response &res) {
        ++requests;
        res.set_content("<html><body>portal login</body></html>", "text/html; charset=utf-8");
    });
    http.server().set_keep_alive_max_count(1); // each answer closes its connection: the server stops at once
    http.start();
    ASSERT_TRUE(writeTestFile(folder.file(QStringLiteral("welcome.html")), "<p>local page</p>"));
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
        IniFile(folder.iniFile()).writeString(OvIni::Product, QStringLiteral("updateurl"), c.updateUrl);
        TFrm_work window;
        window.loadWelcomePage();
        EXPECT_TRUE(
            window.findChild<QTextBrowser *>(QStringLiteral("Webinfo"))->toPlainText().contains(c.shown))
            << c.updateUrl.toStdString();
    }
    EXPECT_EQ(requests, 2) << "no update server configured: no request";
}

TEST_F(WorkConsoleTest, DoubleClickWheelAndTrayGoWhereTheyShould)
{
    QStringList planEditorOpens;
    registerConfigWindow(QStringLiteral("N4"), [&](const QString &) {
        planEditorOpens.append(QString::number(BaseSettings.recplan));
    });
    TFrm_work window;
    QTreeWidget *plans = tree(window);
    emit plans->itemDoubleClicked(plans->topLevelItem(0), 0); // a group opens nothing
    emit plans->itemDoubleClicked(FindTreeNodeById(QStringLiteral("9"), plans), 0);
    EXPECT_EQ(planEditorOpens, QStringList({QStringLiteral("9")}));
    registerConfigWindow(QStringLiteral("N4"), {});

    // The wheel over the grid moves the current row by one per step.
    plans->setCurrentItem(FindTreeNodeById(QStringLiteral("3"), plans));
    QTableView *rows = grid(window);
    rows->setCurrentIndex(rows->model()->index(0, 0));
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
    QAction *ballRun = window.findChild<QAction *>(QStringLiteral("ballrun"));
    auto *start = window.findChild<QPushButton *>(QStringLiteral("Btn_auto"));
    auto *stop = window.findChild<QPushButton *>(QStringLiteral("Btn_stop"));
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
    struct RecordingControl : RunControl
    {
        int aborted = 0;
        int released = 0;
        void abortTransfers() override { ++aborted; }
        void releaseAfterRun() override { ++released; }
    } control;
    services().runControl = &control;
    {
        TFrm_work window;
        runState().Working = true;
        window.close();
        EXPECT_TRUE(runState().StopRequested);
        EXPECT_EQ(control.aborted, 1);
        EXPECT_EQ(control.released, 0) << "a running step may still use what the run control holds";
        EXPECT_FALSE(window.findChild<QTimer *>(QStringLiteral("Timer_timeout"))->isActive());
    }
    runState().Working = false;
    services().runControl = nullptr;
}
