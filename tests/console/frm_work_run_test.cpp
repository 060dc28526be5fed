// What the user sees of runs in the main window: Start and Stop, the plans taken in turn with the current
// one in red, the idle seconds, one article's block in the views and its row leaving the grid; and the
// refusals while a step unwinds. Real clicks on the offscreen window; the timer is fired by the test.
#include "console/frm_work.h"
#include "console/logview.h"
#include "console/pendingrows.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "gui/grouptreeview.h"
#include "run/runcontrol.h"
#include "support/fixturesite.h"
#include "support/itemclicks.h"
#include "support/pipelineplans.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/workwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The tests count the requests to this path to tell how many articles have been published.
const QString Post = QStringLiteral("/post");

// Two plans read the same site of two articles and publish to the same endpoint, so a complete
// automatic run makes 2 x 2 = 4 posts. Time passes only through second(), which lets a test say
// exactly how many timer steps a result may take.
class WorkConsoleRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(downloads.isValid());
        // The stored data is replaced before a test creates its window. The group gets id 1
        // because insertPlan() puts both plans into group 1.
        ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("delete from glist; delete from plan;"
                                                                "insert into glist(g_id,g_name,g_type) "
                                                                "values(1,'资讯','plan');")));
        planA = insertPlan(true, QStringLiteral("甲方案"));
        planB = insertPlan(false, QStringLiteral("乙方案"));
        ASSERT_TRUE(planA > 0 && planB > 0);
        // Both plans were checked when the program last closed.
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral("update base set recplansel=',%1,%2', isproxy=4").arg(planA).arg(planB)));
    }
    void TearDown() override
    {
        // The settings are globals and outlive the fixture, so they go back to their default
        // values for the tests that follow.
        BaseSettings = TRDATABASE();
        DataConfig = TRdataconfig();
    }

    int insertPlan(bool gbk, const QString &name)
    {
        // QTemporaryDir::path() ends without a slash, so one is added to make it a folder prefix.
        return insertPipelinePlan(site, endpoint,
                                  {.gbk = gbk,
                                   .downloadFolder = downloads.path() + QStringLiteral("/"),
                                   .planColumns = {{"name", name}, {"g_id", 1}}});
    }
    void show(TFrm_work &w)
    {
        // ASSERT_ macros need a function that returns void, and a failure ends only this helper
        // and not the test that called it.
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // One second of the program: the timer fires, then what it queued runs.
    static void second(TFrm_work &w)
    {
        // The direct call makes the timer's directly connected slots run before it returns, so no
        // real second has to pass. Work that those slots queue is run by the event pump below.
        QMetaObject::invokeMethod(w.findChild<QTimer *>(QStringLiteral("Timer_timeout")), "timeout",
                                  Qt::DirectConnection);
        QCoreApplication::processEvents();
    }
    template <typename T> static T *child(TFrm_work &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }
    static QColor colourOf(TFrm_work &w, int planId)
    {
        // The node is used without a check, so the plan must already be in the tree.
        return FindTreeNodeById(QString::number(planId), child<QTreeWidget>(w, "CT_work"))
            ->foreground(0)
            .color();
    }

    // Members are destroyed in reverse order: the idle replacement goes first, then the endpoint
    // and the site, and the program folder with its data module outlives them. Keep that order
    // when adding a member.
    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    QTemporaryDir downloads;
    RecordingPrompts prompts;
    FixtureSite site{FixtureSite::Options{.articles = 2}};
    PublishingEndpoint endpoint;
    // Transfers keep the window alive, as the program's idle service does.
    Installed<std::function<void()>> idle{services().idle,
                                          [] { QCoreApplication::processEvents(QEventLoop::AllEvents); }};
    // Ids given by the database; SetUp() accepts only values above 0, so 0 means that no plan was
    // inserted.
    int planA = 0;
    int planB = 0;
};

} // namespace

TEST_F(WorkConsoleRunTest, StartRunsTheCheckedPlansInTurnUntilStop)
{
    WorkWindow window;
    show(*window);
    QPushButton *start = child<QPushButton>(*window, "Btn_auto");
    QPushButton *stop = child<QPushButton>(*window, "Btn_stop");
    QPushButton *manual = child<QPushButton>(*window, "btn_dof");
    PendingRowsModel *rows = window->pendingRows();

    // The first list round belongs to the click itself: the rows, the red plan and the title are
    // expected before any timer second has passed.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(runState().AutoMode);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(manual->isEnabled());
    EXPECT_EQ(runState().CurrentPlanId, QString::number(planA));
    EXPECT_EQ(colourOf(*window, planA), QColor(Qt::red));
    EXPECT_EQ(rows->rowCount(), 2) << "the list round's rows";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("甲方案  -  Orvinta3 v3.3.5"));

    // Article by article the rows leave the grid; then the other plan.
    second(*window);
    // One second publishes one article: one post, and the grid goes from two rows to one.
    EXPECT_EQ(endpoint.count(Post), 1);
    EXPECT_EQ(rows->rowCount(), 1);
    auto *info = child<WorkLogView>(*window, "Info");
    EXPECT_TRUE(info->text().contains(QStringLiteral("执行：开始处理文章： ") +
                                      FixtureSite::pipelineTitle(true, 1, 2)));
    // The number of seconds up to the change of plan is left open, but it has a limit: a run that
    // stalls fails at the check below and does not loop for ever.
    for (int i = 0; i < 8 && runState().CurrentPlanId != QString::number(planB); ++i)
        second(*window);
    EXPECT_EQ(runState().CurrentPlanId, QString::number(planB));
    EXPECT_EQ(colourOf(*window, planB), QColor(Qt::red));
    EXPECT_NE(colourOf(*window, planA), QColor(Qt::red));
    for (int i = 0; i < 6 && endpoint.count(Post) < 4; ++i)
        second(*window);
    // Two articles from each of the two plans.
    EXPECT_EQ(endpoint.count(Post), 4);
    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    window->grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/automaticrun.png"));

    // The idle seconds go on under the plan tree.
    auto *idleSeconds = child<QLabel>(*window, "Ltimeout");
    // The first reading is taken after a second with nothing left to publish, so the next second
    // has to add exactly one to it.
    second(*window);
    const int shown = idleSeconds->text().toInt();
    second(*window);
    EXPECT_EQ(idleSeconds->text().toInt(), shown + 1);

    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(runState().AutoMode);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(manual->isEnabled());
    // The timer keeps firing after Stop; five more seconds must leave the number of posts at 4.
    for (int i = 0; i < 5; ++i)
        second(*window);
    EXPECT_EQ(endpoint.count(Post), 4);
}

TEST_F(WorkConsoleRunTest, ADoubleClickedRowIsPublishedAndLeavesTheGrid)
{
    WorkWindow window;
    show(*window);
    // This button only runs the list round: it fills the grid with two rows and publishes nothing.
    QTest::mouseClick(child<QPushButton>(*window, "Btn_dol"), Qt::LeftButton);
    PendingRowsModel *rows = window->pendingRows();
    ASSERT_EQ(rows->rowCount(), 2);
    // The title is read beforehand because the row is gone after publishing. The second row is
    // used so that publishing simply the next article in line would be noticed.
    const QString secondTitle = rows->fieldValue(1, QStringLiteral("title")).toString();
    auto *grid = child<QTableView>(*window, "D_list");
    doubleClickCell(grid, grid->model()->index(1, rows->columnOf(QStringLiteral("title"))));
    ASSERT_EQ(endpoint.count(Post), 1);
    EXPECT_EQ(endpoint.requests(Post)[0].value("title"), secondTitle);
    ASSERT_EQ(rows->rowCount(), 1);
    // The row that stays is the other article, so the right one was removed.
    EXPECT_NE(rows->fieldValue(0, QStringLiteral("title")).toString(), secondTitle);
    EXPECT_TRUE(
        child<WorkLogView>(*window, "codeview_result")->text().contains(QStringLiteral(">>文章标题：")));
    EXPECT_FALSE(runState().Working);

    // "采集文章" takes the next one.
    QTest::mouseClick(child<QPushButton>(*window, "btn_dof"), Qt::LeftButton);
    // One post from the double click and one from this button; both articles are done and the grid
    // is empty.
    EXPECT_EQ(endpoint.count(Post), 2);
    EXPECT_EQ(rows->rowCount(), 0);
}

TEST_F(WorkConsoleRunTest, NothingStartsWhileAStepUnwinds)
{
    WorkWindow window;
    show(*window);
    QTest::mouseClick(child<QPushButton>(*window, "Btn_dol"), Qt::LeftButton);
    auto *grid = child<QTableView>(*window, "D_list");
    PendingRowsModel *rows = window->pendingRows();
    // The endpoint keeps the first post waiting until releaseHeld(), which holds the step open
    // long enough for the clicks below. This must be set before the double click that sends the
    // post.
    ASSERT_EQ(rows->rowCount(), 2);
    // While the site holds its answer the user clicks everything that would start a step, and Start.
    endpoint.setAnswers(Post, {PublishingEndpoint::held(QStringLiteral("1"))});
    bool clicked = false;
    // Called over and over while the transfer waits. It goes on pumping events until the post has
    // reached the endpoint, then does its clicks once. The flag is set before the clicks because
    // they and second() pump events and can lead back into this hook.
    services().idle = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (clicked || endpoint.heldNow() == 0)
            return;
        clicked = true;
        // Working is cleared early, as a stop in a stage does; the step is still on its way out.
        runState().Working = false;
        // These three attempts to start a step are each refused with a box, which gives the three
        // boxes counted below. The click on Start adds none, as it only switches the mode.
        QTest::mouseClick(child<QPushButton>(*window, "btn_dof"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*window, "Btn_dol"), Qt::LeftButton);
        doubleClickCell(grid, grid->model()->index(1, rows->columnOf(QStringLiteral("title"))));
        QTest::mouseClick(child<QPushButton>(*window, "Btn_auto"), Qt::LeftButton);
        // Automatic mode is on by now, so these two timer seconds would begin the next article if
        // the open step did not hold them back.
        second(*window);
        second(*window);
        // Comes last: the outer step can finish only when its answer is released.
        endpoint.releaseHeld();
    };
    // This call returns only when the article is published, so the whole hook above runs inside
    // it.
    doubleClickCell(grid, grid->model()->index(0, rows->columnOf(QStringLiteral("title"))));
    ASSERT_TRUE(clicked);
    ASSERT_EQ(prompts.boxes.size(), 3);
    for (const RecordingPrompts::Box &box : prompts.boxes)
        EXPECT_EQ(box.text, WorkingMessage);
    EXPECT_EQ(endpoint.count(Post), 1) << "no second article inside the first";
    EXPECT_TRUE(runState().AutoMode) << "Start only switched automatic mode";
    // Afterwards the timer takes over.
    services().idle = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    // Automatic mode has stayed on and the step has ended, so this second publishes the remaining
    // article and the posts go from 1 to 2.
    second(*window);
    EXPECT_EQ(endpoint.count(Post), 2);
}

TEST_F(WorkConsoleRunTest, AStopDuringTheUpdateCheckKeepsAutomaticModeOff)
{
    WorkWindow window;
    show(*window);
    QPushButton *stop = child<QPushButton>(*window, "Btn_stop");
    QTest::mouseClick(child<QPushButton>(*window, "Btn_auto"), Qt::LeftButton);
    ASSERT_TRUE(runState().AutoMode);
    // Taken after Start, so the final comparison counts only what the check or the time after it
    // would add.
    const qsizetype posts = endpoint.count(Post);
    bool checked = false;
    // The check pumps events while it waits for the update server: the user clicks Stop, the timer fires.
    services().configWindows.insert(QStringLiteral("N9"), [&](const QString &) {
        // Stands in for the update check and runs within trigger(), as the flag is tested right
        // afterwards.
        checked = true;
        EXPECT_FALSE(runState().AutoMode) << "the check runs outside automatic mode";
        QTest::mouseClick(stop, Qt::LeftButton);
        second(*window);
        second(*window);
    });
    window->findChild<QAction *>(QStringLiteral("N9"))->trigger();
    ASSERT_TRUE(checked);
    // The mode was on before the check and off during it. A Stop clicked meanwhile must win over
    // going back to the earlier mode.
    EXPECT_FALSE(runState().AutoMode) << "the Stop stands";
    // Start has listed articles that are still waiting, so a mode switched on again would show as
    // new posts within these seconds.
    for (int i = 0; i < 3; ++i)
        second(*window);
    EXPECT_EQ(endpoint.count(Post), posts) << "no article ran during or after the check";
}
