// The unpublished article list on the offscreen platform (and once more on Xvfb), used with clicks and keys.
#include "windows/lists/frm_list.h"
#include "windows/listwindowfixture.h"

#include "gui/cjcombobox.h"
#include "gui/editorwindows.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Fills a database with numbered rows, works the article list with clicks and keys, and checks
// both the grid and the stored rows afterwards. Rows go in before the window opens, so that its
// first page has them. Ids count up from 1 and the grid shows the newest first, so a row index
// gives an id by subtraction: with 30 rows, row 2 is id 28. Answers to questions are put into
// prompts.answers before the action that asks. The tests that use showUnpublishedList act from
// inside its modal loop through ModalAnswer.
class FrmListTest : public ListWindowTest
{
protected:
    // 250 unpublished rows of two plans (odd ids plan 1, even ids plan 2), every 10th processed, every
    // 7th sensitive with error 5; and 20 published rows after them.
    void fillMixedRows()
    {
        // The order of the two calls matters: the first plan gets id 1 and the second id 2, the
        // numbers that planid uses below and that the plan list carries as its values.
        addPlan(QStringLiteral("甲方案"));
        addPlan(QStringLiteral("乙方案"));
        // The flags overlap: i = 70 is even and a multiple of both 10 and 7, so it is a processed,
        // sensitive row of plan 2 with error 5. Of the 250 unpublished rows 25 are processed and
        // 35 sensitive, 17 of these in plan 2.
        insert(270, [](int i) {
            ListRow row;
            row.planid = i % 2 ? 1 : 2;
            // True for i = 251 to 270, so the highest ids are the ones the list has to leave out:
            // its first row is 250, not 270.
            row.postflag = i > 250;
            row.actionflag = i % 10 == 0;
            row.chkflag = i % 7 == 0;
            row.errflag = i % 7 == 0 ? 5 : 0;
            return row;
        });
    }

    static void chooseByKeys(TCjComboBox *combo, int index)
    {
        combo->setFocus();
        // Home makes the result independent of the entry chosen before: from entry 6, index 0 then
        // needs no Down at all and index 2 needs two.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        // A fatal assertion leaves only this helper, and the calling test carries on. It also
        // catches an index beyond the last entry, which the keys cannot reach.
        ASSERT_EQ(combo->currentIndex(), index);
    }
};

TEST_F(FrmListTest, ShowsItsControlsAndTheNewestPage)
{
    fillMixedRows();
    const auto window = open<TFrm_list>();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("未发布文章列表"));
    EXPECT_EQ(window->size(), QSize(784, 560));
    EXPECT_TRUE(child<QRadioButton>(window.get(), "RB1")->isChecked());
    for (const auto &[name, caption] : QList<QPair<const char *, QString>>{{"RB1", QStringLiteral("全部")},
                                                                           {"RB2", QStringLiteral("待处理")},
                                                                           {"RB3", QStringLiteral("已处理")}})
        EXPECT_EQ(child<QRadioButton>(window.get(), name)->text(), caption);
    auto *plans = child<TCjComboBox>(window.get(), "planlist");
    EXPECT_EQ(plans->currentText(), QStringLiteral("全部"));
    // Values() runs parallel to the entries: entry 1 shows 甲方案 and carries 1, the plan id in text
    // form.
    EXPECT_EQ(plans->Values(), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(plans->itemText(1), QStringLiteral("甲方案"));
    auto *errors = child<TCjComboBox>(window.get(), "errlist");
    // Entry 0 is "全部" and the checked entries after it carry their index less one: entry 3 is code
    // 2, entry 11 is code 10. The count is fatal because the reads below go up to index 11.
    ASSERT_EQ(errors->count(), 12);
    EXPECT_EQ(errors->itemText(0), QStringLiteral("全部"));
    EXPECT_EQ(errors->itemText(3), QStringLiteral("2 文章采集失败"));
    EXPECT_EQ(errors->itemText(11), QStringLiteral("10 文章回复异常"));
    EXPECT_EQ(errors->valueAt(11), QStringLiteral("10"));
    EXPECT_EQ(child<QCheckBox>(window.get(), "cb_mg")->text(), QStringLiteral("敏感文章"));
    EXPECT_EQ(child<QCheckBox>(window.get(), "Chk_all")->toolTip(), QStringLiteral("选择当前页全部信息记录"));
    const QList<QPair<const char *, QString>> hints = {
        {"tb_act", QStringLiteral("将选中信息记录标记为已处理状态")},
        {"tb_noact", QStringLiteral("将选中信息记录标记为待处理状态")},
        {"tb_post", QStringLiteral("将选中信息记录标记为已发布状态")},
        {"tb_del", QStringLiteral("将选中的信息记录删除")},
        {"tb_delall", QStringLiteral("将所有未发布文章信息全部删除")}};
    for (const auto &[name, hint] : hints)
        EXPECT_EQ(child<QPushButton>(window.get(), name)->toolTip(), hint) << name;
    for (const char *name : {"btn_first", "btn_prev", "btn_next", "btn_end", "btn_refresh", "btn_ok"})
        EXPECT_TRUE(child<QPushButton>(window.get(), name)->isVisible()) << name;

    // The newest 100 unpublished rows, with the titles of the shown columns.
    EXPECT_EQ(shownIds(*window), idsDown(250, 151));
    QTableView *view = grid(window.get());
    QStringList titles;
    // Goes by position on screen and maps each one to its model column, since header sections can
    // stand in another order than the model's columns. Hidden columns are skipped, so titles holds
    // what a user reads from left to right.
    for (int visual = 0; visual < view->horizontalHeader()->count(); ++visual) {
        const int column = view->horizontalHeader()->logicalIndex(visual);
        if (!view->isColumnHidden(column))
            titles << view->model()->headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titles, (QStringList{"标题", "网址", "敏感", "错误", "处理"}));
    EXPECT_EQ(view->columnWidth(window->rows().model()->columnOf(QStringLiteral("title"))), 319);
    EXPECT_EQ(view->model()->headerData(0, Qt::Vertical).toInt(), 1); // row numbers
    EXPECT_TRUE(view->alternatingRowColors());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Row 4 holds id 245, sensitive: "Yes" in blue; row 0 (id 250) "No".
    EXPECT_EQ(cell(*window, 5, QStringLiteral("chkflag")).data().toString(), QStringLiteral("Yes"));
    // Rows count from 0, so row 5 is id 250 - 5 = 245, and 245 = 7 * 35 makes it a sensitive row.
    EXPECT_EQ(cell(*window, 5, QStringLiteral("chkflag")).data(Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::blue));
    // Id 250 is a multiple of 10 but not of 7, so it shows "No" here while its processed box is
    // ticked.
    EXPECT_EQ(cell(*window, 0, QStringLiteral("chkflag")).data().toString(), QStringLiteral("No"));
    EXPECT_EQ(cell(*window, 0, QStringLiteral("actionflag")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The edits show the first row.
    EXPECT_EQ(child<QLineEdit>(window.get(), "Etitle")->text(), QStringLiteral("文章 250"));
    EXPECT_EQ(child<QLineEdit>(window.get(), "Elink")->text(), QStringLiteral("http://127.0.0.1/a/250.html"));
    screenshot(window.get(), QStringLiteral("frm_list"));
}

TEST_F(FrmListTest, FiltersFollowTheRadiosTheListsAndTheSensitiveBox)
{
    fillMixedRows();
    const auto window = open<TFrm_list>();
    auto *act = child<QPushButton>(window.get(), "tb_act");
    auto *noact = child<QPushButton>(window.get(), "tb_noact");

    // The radio decides which mark button is of use: waiting rows can be marked processed,
    // processed rows can go back to waiting, and with RB1 both buttons work.
    clickChild(window.get(), "RB2");
    EXPECT_TRUE(act->isEnabled());
    EXPECT_FALSE(noact->isEnabled());
    // Id 250 is processed, being a multiple of 10, so the newest waiting row is 249.
    EXPECT_EQ(shownIds(*window).first(), 249);
    // count() covers the whole filter and not just the page of 100: 250 unpublished rows less the
    // 25 processed ones leave 225.
    EXPECT_EQ(window->rows().count(), 225);

    clickChild(window.get(), "RB3");
    EXPECT_FALSE(act->isEnabled());
    EXPECT_TRUE(noact->isEnabled());
    EXPECT_EQ(shownIds(*window),
              (QList<qint64>{250, 240, 230, 220, 210, 200, 190, 180, 170, 160, 150, 140, 130,
                             120, 110, 100, 90,  80,  70,  60,  50,  40,  30,  20,  10}));

    clickChild(window.get(), "RB1");
    EXPECT_TRUE(act->isEnabled() && noact->isEnabled());
    chooseByKeys(child<TCjComboBox>(window.get(), "planlist"), 2); // 乙方案: even ids
    EXPECT_EQ(shownIds(*window).mid(0, 3), (QList<qint64>{250, 248, 246}));
    chooseByKeys(child<TCjComboBox>(window.get(), "errlist"), 6); // "5 采集分页失败"
    // The two lists narrow together: even multiples of 7 are multiples of 14, and 14 * 17 = 238 is
    // the highest one up to 250.
    EXPECT_EQ(shownIds(*window),
              (QList<qint64>{238, 224, 210, 196, 182, 168, 154, 140, 126, 112, 98, 84, 70, 56, 42, 28, 14}));
    // The error list goes back to all first, so the 17 rows below come from the sensitive box
    // alone, still within plan 2. The number is the same because chkflag and errflag are set on
    // the same ids.
    chooseByKeys(child<TCjComboBox>(window.get(), "errlist"), 0);
    clickChild(window.get(), "cb_mg");
    EXPECT_EQ(shownIds(*window).size(), 17);
    // Paging follows the filter: the second page of plan 2's 125 rows is the 25 oldest.
    clickChild(window.get(), "cb_mg");
    clickChild(window.get(), "btn_next");
    EXPECT_EQ(window->rows().page(), 2);
    // Page 1 takes the even ids from 250 down to 52, which leaves 50 down to 2 for this page.
    EXPECT_EQ(shownIds(*window).size(), 25);
    EXPECT_EQ(shownIds(*window).last(), 2);
    clickChild(window.get(), "btn_first");
    EXPECT_EQ(shownIds(*window).first(), 250);
    clickChild(window.get(), "btn_end");
    EXPECT_EQ(shownIds(*window).size(), 25);
}

TEST_F(FrmListTest, MarksTheSelectedRowsOrElseTheCurrentOne)
{
    insert(30);
    const auto window = open<TFrm_list>();
    auto *selectAll = child<QCheckBox>(window.get(), "Chk_all");
    clickRow(*window, 0);
    // Ctrl adds row 2 (id 28) to row 0 (id 30), where a plain click would replace the selection.
    clickRow(*window, 2, Qt::ControlModifier);
    clickChild(window.get(), "tb_act");
    EXPECT_EQ(countWhere(QStringLiteral("actionflag=1")), 2);
    // The two counts belong together: two rows are marked in all, and both are among 30 and 28, so
    // id 29 between them was left alone.
    EXPECT_EQ(countWhere(QStringLiteral("actionflag=1 and id in (30,28)")), 2);
    EXPECT_EQ(cell(*window, 2, QStringLiteral("actionflag")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Marking drops the selection, but row 2 stays the current row, and the Ctrl+Down below starts
    // from there.
    EXPECT_TRUE(grid(window.get())->selectionModel()->selectedIndexes().isEmpty());

    // No selection: the current row only (moved with Ctrl+Down, which selects nothing).
    QTableView *view = grid(window.get());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    // Fatal, since a row selected by the key would send the next mark down the selection path and
    // leave the current-row case untested.
    ASSERT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
    clickChild(window.get(), "tb_noact");
    EXPECT_EQ(countWhere(QStringLiteral("actionflag=1")), 2); // row 3 (id 27) was waiting already
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    clickChild(window.get(), "tb_noact");
    EXPECT_EQ(countWhere(QStringLiteral("actionflag=1")), 1); // id 28 waits again

    // "全选" selects the whole page; "标记发布" takes the rows out of the list.
    click(selectAll);
    // All 30 rows fit on one page, so selecting the page reaches the whole list.
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 30);
    clickChild(window.get(), "tb_post");
    EXPECT_FALSE(selectAll->isChecked());
    // Posting sets both flags: before the click id 30 was the one row still processed, yet all 30
    // end with postflag and actionflag at 1.
    EXPECT_EQ(countWhere(QStringLiteral("postflag=1 and actionflag=1")), 30);
    EXPECT_TRUE(shownIds(*window).isEmpty());
    // Nothing happens on an empty grid.
    clickChild(window.get(), "tb_act");
    clickChild(window.get(), "tb_del");
    // The list of boxes covers the whole test, so the marks above ran without a question, and
    // deleting with no row to delete stays silent as well.
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(FrmListTest, DeletingAsksFirstWithTheButtonAndTheDeleteKey)
{
    insert(30);
    const auto window = open<TFrm_list>();
    QTableView *view = grid(window.get());
    clickRow(*window, 1);
    prompts.answers = {Prompts::Cancel};
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes.first().text, QStringLiteral("确定删除？"));
    EXPECT_EQ(prompts.boxes.first().caption, QStringLiteral("提示"));
    EXPECT_EQ(prompts.boxes.first().buttons, Prompts::Ok | Prompts::Cancel);
    EXPECT_EQ(prompts.boxes.first().defaultButton, Prompts::Cancel) << "Enter deletes nothing";
    // The condition 1 is true for every row, so this counts the whole table: Cancel has left all
    // 30.
    EXPECT_EQ(countWhere(QStringLiteral("1")), 30);

    // The answer is put in place before the key press because the question comes up inside that
    // call. Row 1, id 29, is still the target after the cancelled attempt, so no new click is
    // needed.
    prompts.answers = {Prompts::Ok};
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(countWhere(QStringLiteral("id=29")), 0);
    EXPECT_EQ(countWhere(QStringLiteral("1")), 29);

    // Selects the 29 rows that are left, and a single answer is queued for all of them.
    click(child<QCheckBox>(window.get(), "Chk_all"));
    prompts.answers = {Prompts::Ok};
    clickChild(window.get(), "tb_del");
    EXPECT_EQ(countWhere(QStringLiteral("1")), 0);
    EXPECT_FALSE(child<QCheckBox>(window.get(), "Chk_all")->isChecked());
}

TEST_F(FrmListTest, TitleLinkAndProcessedFlagAreEditedInPlace)
{
    insert(5);
    const auto window = open<TFrm_list>();
    clickRow(*window, 1); // id 4
    auto *title = child<QLineEdit>(window.get(), "Etitle");
    EXPECT_EQ(title->text(), QStringLiteral("文章 4"));
    title->setFocus();
    title->selectAll();
    typeText(title, QStringLiteral("改好的标题"));
    QTest::keyClick(title, Qt::Key_Return);
    QCoreApplication::processEvents(); // the edit's Enter is handled once the key event has returned
    EXPECT_TRUE(window->isVisible());  // Enter in an edit does not close the window
    EXPECT_EQ(countWhere(QStringLiteral("id=4 and title='改好的标题'")), 1);
    EXPECT_EQ(cell(*window, 1, QStringLiteral("title")).data().toString(), QStringLiteral("改好的标题"));

    auto *link = child<QLineEdit>(window.get(), "Elink");
    link->setFocus();
    link->selectAll();
    QTest::keyClicks(link, QStringLiteral("http://127.0.0.1/new"));
    clickRow(*window, 3); // leaving the edit keeps what was typed, in the row it belonged to
    // The click has already moved the current row to id 2, yet the link must go to id 4: the save
    // has to use the row the edit was filled from, not the new current one.
    EXPECT_EQ(countWhere(QStringLiteral("id=4 and link='http://127.0.0.1/new'")), 1);
    EXPECT_EQ(title->text(), QStringLiteral("文章 2"));

    QTableView *view = grid(window.get());
    // Ticking the box writes the row at once, with no button or Enter after it. Row 0 is id 5.
    clickCheckBox(view, cell(*window, 0, QStringLiteral("actionflag")));
    EXPECT_EQ(countWhere(QStringLiteral("id=5 and actionflag=1")), 1);

    // A title typed into the grid's cell, then the window closed with the cell still open: kept.
    doubleClickCell(view, cell(*window, 4, QStringLiteral("title")));
    QCoreApplication::processEvents();
    // An open cell editor is a child of the viewport, so searching there finds it and not Etitle
    // or Elink.
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Ctrl+A selects the present title, so the typed text replaces it instead of being joined to
    // it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("typed title"));
    window->close(); // as the close box does: the focus stays in the cell
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(countWhere(QStringLiteral("id=1 and title='typed title'")), 1);
}

TEST_F(FrmListTest, ClearingRemovesEveryUnpublishedRowOnlyAfterTheQuestion)
{
    insert(2100, [](int i) {
        ListRow row;
        // Ids 1 to 100 are published and the other 2000 are not, so a clearing that ignored
        // postflag would show in the count of 100 below.
        row.postflag = i <= 100;
        return row;
    });
    const auto window = open<TFrm_list>();
    prompts.answers = {Prompts::Cancel};
    clickChild(window.get(), "tb_delall");
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes.first().text, QStringLiteral("您确定要删除所有未发布的文章记录？"));
    EXPECT_EQ(prompts.boxes.first().defaultButton, Prompts::Cancel) << "Enter deletes nothing";
    EXPECT_EQ(countWhere(QStringLiteral("postflag=0")), 2000);

    runState().StopRequested = true; // a stop left over from before is no reason to end the clearing
    prompts.answers = {Prompts::Ok};
    clickChild(window.get(), "tb_delall");
    EXPECT_EQ(countWhere(QStringLiteral("postflag=0")), 0);
    EXPECT_EQ(countWhere(QStringLiteral("postflag=1")), 100);
    EXPECT_TRUE(shownIds(*window).isEmpty());
    // The buttons and the grid are disabled while a clearing runs, as the next test sees from
    // inside one, so they must be usable again once it ends.
    EXPECT_TRUE(child<QPushButton>(window.get(), "tb_delall")->isEnabled());
    EXPECT_TRUE(grid(window.get())->isEnabled());
}

TEST_F(FrmListTest, ClosingDuringTheClearingStopsAfterTheBatchAndFreesTheWindowAfterwards)
{
    // More rows than go before the stop: 2000 are deleted and 2500 remain, which tells a stopped
    // clearing from a finished one.
    insert(4500);
    // QPointer turns null when the window is destroyed, so the test can follow the window's
    // lifetime without a dangling pointer.
    QPointer<TFrm_list> seen;
    bool checkedWhileClearing = false;
    // Installed as the idle service, this function is called while the clearing is under way,
    // which lets the test act in the middle of the tb_delall handler.
    Installed idle(services().idle, [&] {
        if (checkedWhileClearing || !seen)
            return;
        // Set before the checks, so that an idle call arriving while they run returns at once and
        // Escape is pressed a single time.
        checkedWhileClearing = true;
        // Nothing that starts work can be pressed meanwhile; closing can.
        for (const char *name : {"tb_del", "tb_delall", "tb_act", "btn_next", "btn_refresh", "RB2"})
            EXPECT_FALSE(child<QWidget>(seen.data(), name)->isEnabled()) << name;
        EXPECT_FALSE(grid(seen.data())->isEnabled());
        EXPECT_TRUE(child<QWidget>(seen.data(), "btn_ok")->isEnabled());
        // Escape raises the stop flag and hides the window right away, but the handler is still on
        // the stack, so the window object has to outlive it.
        QTest::keyClick(seen.data(), Qt::Key_Escape);
        EXPECT_TRUE(runState().StopRequested);
        EXPECT_FALSE(seen->isVisible());
        EXPECT_EQ(console.calls, QStringList{QStringLiteral("close")}); // the rows are not let go yet
    });
    {
        // Must exist before showUnpublishedList is called, because that call returns only after
        // the window has closed; the function runs inside its modal loop.
        ModalAnswer answer([&](QWidget *dialog) {
            seen = qobject_cast<TFrm_list *>(dialog);
            ASSERT_NE(seen, nullptr);
            prompts.answers = {Prompts::Ok};
            clickChild(dialog, "tb_delall");
            // The handler has returned; the window is still there until its modal loop has ended.
            EXPECT_NE(seen, nullptr);
            EXPECT_EQ(console.calls, (QStringList{QStringLiteral("close"), QStringLiteral("reopen")}));
        });
        showUnpublishedList(nullptr);
    }
    // Without this check the test could pass although the idle function had done none of its own
    // checks.
    EXPECT_TRUE(checkedWhileClearing);
    EXPECT_EQ(countWhere(QStringLiteral("1")), 2500);
    // No event loop runs at this point to carry out a deferred delete, so it is delivered by hand
    // before the pointers are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(globalWindow<TFrm_list>().isNull());
}

TEST_F(FrmListTest, EachOpeningStartsWithAllPlansAndTheFirstPage)
{
    fillMixedRows();
    {
        ModalAnswer answer([&](QWidget *dialog) {
            auto *window = qobject_cast<TFrm_list *>(dialog);
            ASSERT_NE(window, nullptr);
            // Entry 1 is plan 1, the odd ids. None of them is a multiple of 10, so all 125 are
            // waiting and RB2 still leaves a second page to go to.
            chooseByKeys(child<TCjComboBox>(window, "planlist"), 1);
            clickChild(window, "RB2");
            clickChild(window, "btn_next");
            EXPECT_EQ(window->rows().page(), 2);
            clickChild(window, "btn_ok");
        });
        showUnpublishedList(nullptr);
    }
    EXPECT_TRUE(runState().StopRequested); // closing raises the stop flag
    {
        ModalAnswer answer([&](QWidget *dialog) {
            auto *window = qobject_cast<TFrm_list *>(dialog);
            ASSERT_NE(window, nullptr);
            // The first opening ended on plan 1, waiting rows and page 2, so any of these choices
            // carried over would show here.
            EXPECT_EQ(child<TCjComboBox>(window, "planlist")->currentIndex(), 0);
            EXPECT_TRUE(child<QRadioButton>(window, "RB1")->isChecked());
            EXPECT_EQ(window->rows().page(), 1);
            EXPECT_EQ(shownIds(*window), idsDown(250, 151));
            clickChild(window, "btn_next");
            EXPECT_EQ(shownIds(*window), idsDown(150, 51));
            QTest::keyClick(window, Qt::Key_Escape);
        });
        showUnpublishedList(nullptr);
    }
    // Each opening gives one close and then one reopen, and both pairs are complete once
    // showUnpublishedList has returned.
    EXPECT_EQ(console.calls, (QStringList{"close", "reopen", "close", "reopen"}));
}

} // namespace
