// A list round through the main window: the plan's name in the titles, the busy cursor on the grid, a grid
// that takes no edit while the round runs, and the new rows in the grid afterwards.
#include "console/frm_work.h"
#include "console/pendingrows.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "support/fixturesite.h"
#include "support/itemclicks.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/workwindow.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads the stored flag from the database and not from the grid's model, so it shows whether an
// edit was really saved. A failed query or an empty list gives -1, which matches neither expected
// flag, 0 or 1.
int actionflagOfFirstRow()
{
    QSqlQuery query(DM->FconnData());
    return query.exec(QStringLiteral("select actionflag from list order by id limit 1")) && query.next()
               ? query.value(0).toInt()
               : -1;
}

} // namespace

TEST(WorkConsoleListRound, TheWindowShowsTheRoundAndKeepsItsGridStillMeanwhile)
{
    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    RecordingPrompts prompts;
    FixtureSite site;
    const int plan = insertListPlan(site.utf8ListRule(), {{"name", QStringLiteral("新闻方案")}});
    ASSERT_GT(plan, 0);

    WorkWindow window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    QTableView *grid = window->findChild<QTableView *>(QStringLiteral("D_list"));
    PendingRowsModel *rows = window->pendingRows();
    runState().CurrentPlanId = QString::number(plan);
    ASSERT_TRUE(window->reloadPendingRows(runState().CurrentPlanId));
    // The grid starts empty, so the ten rows counted after the first round can only come from that
    // round.
    EXPECT_EQ(rows->rowCount(), 0);

    WorkStateStart();
    window->workcjlist(false);
    ASSERT_EQ(rows->rowCount(), 10) << "the new rows are in the grid";
    // Row 0 holds the title of article 10, so this checks the order of the rows as well as their
    // content.
    EXPECT_EQ(rows->fieldValue(0, QStringLiteral("title")).toString(), FixtureSite::utf8Title(10));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("新闻方案  -  Orvinta3 v3.3.5"));
    EXPECT_EQ(window->windowIconText(), QStringLiteral("新闻方案  -  Orvinta3"));
    EXPECT_EQ(grid->cursor().shape(), Qt::ArrowCursor);
    // QPixmap::save() creates no folders, so the folder is made first. The result of saving is not
    // checked: a missing picture does not fail the test.
    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    window->grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/listround.png"));

    // A second round: while it runs, the grid shows the busy cursor and a click on a row's check box
    // changes nothing.
    const int action = rows->columnOf(QStringLiteral("actionflag"));
    const QModelIndex firstCheck = grid->model()->index(0, action);
    // These start at the opposite of what is expected during the round, so a hook that never ran
    // cannot pass for a correct one.
    bool checkedWhileRunning = false;
    Qt::CursorShape shapeWhileRunning = Qt::ArrowCursor;
    bool readOnlyWhileRunning = false;
    // The hook runs inside workcjlist() and looks only once. The flag is set before the click, so
    // a nested call of the hook, should the click cause one, returns at once.
    services().idle = [&] {
        if (checkedWhileRunning)
            return;
        checkedWhileRunning = true;
        shapeWhileRunning = grid->cursor().shape();
        readOnlyWhileRunning = rows->isReadOnly();
        clickCheckBox(grid, firstCheck);
    };
    WorkStateStart();
    window->workcjlist(false);
    // The hook refers to local variables and must not be called once the round is over.
    services().idle = {};
    ASSERT_TRUE(checkedWhileRunning);
    EXPECT_EQ(shapeWhileRunning, Qt::BusyCursor);
    EXPECT_TRUE(readOnlyWhileRunning);
    EXPECT_EQ(actionflagOfFirstRow(), 0) << "no edit joined the round";

    EXPECT_EQ(grid->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(rows->isReadOnly());
    // The index is fetched anew, since a plain QModelIndex is not valid after the model changes.
    // The same kind of click now turns the flag from 0 to 1, which shows that the earlier one was
    // refused by the running round and did not simply miss the check box.
    clickCheckBox(grid, grid->model()->index(0, action));
    EXPECT_EQ(actionflagOfFirstRow(), 1) << "after the round the grid takes edits again";
}
