// The published article list on the offscreen platform (and once more on Xvfb), used with clicks and keys.
#include "windows/lists/frm_clist.h"
#include "windows/listwindowfixture.h"

#include "gui/cjcombobox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace {
class FrmClistTest : public ListWindowTest
{
protected:
    // 120 published rows: odd ids plan 1, even ids plan 2, posted on the first five days of May in turn,
    // every 4th without a time; 10 unpublished rows after them.
    void fillPublishedRows()
    {
        addPlan(QStringLiteral("甲方案"));
        addPlan(QStringLiteral("乙方案"));
        insert(130, [](int i) {
            ListRow row;
            row.planid = i % 2 ? 1 : 2;
            row.postflag = i <= 120;
            row.title = i % 3 ? QStringLiteral("新闻 %1").arg(i) : QStringLiteral("It's 天气 %1").arg(i);
            row.posttime =
                i % 4 ? QVariant(QStringLiteral("2024-05-0%1 12:00:00").arg(i % 5 + 1)) : QVariant();
            return row;
        });
    }

    static void retype(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        typeText(field, text);
    }
};

TEST_F(FrmClistTest, ShowsItsControlsTodaysDatesAndTheNewestPage)
{
    fillPublishedRows();
    const auto window = open<TFrm_clist>();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("已发布文章列表"));
    EXPECT_EQ(window->size(), QSize(775, 542));
    auto *from = child<QDateEdit>(window.get(), "Timestart");
    auto *to = child<QDateEdit>(window.get(), "Timeend");
    EXPECT_EQ(from->date(), QDate::currentDate());
    EXPECT_EQ(to->date(), QDate::currentDate());
    EXPECT_EQ(from->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(child<QPushButton>(window.get(), "btn_look")->text(), QStringLiteral("浏览"));
    EXPECT_EQ(child<QPushButton>(window.get(), "btn_search")->text(), QStringLiteral("查找"));
    EXPECT_EQ(child<QCheckBox>(window.get(), "chk_all")->text(), QStringLiteral("全选"));
    const QList<QPair<const char *, QString>> hints = {
        {"btn_post", QStringLiteral("将选中信息记录标记为未发布状态")},
        {"btn_del", QStringLiteral("将选中的信息记录删除")},
        {"btn_vacuum", QStringLiteral("清理数据库空间")}};
    for (const auto &[name, hint] : hints)
        EXPECT_EQ(child<QPushButton>(window.get(), name)->toolTip(), hint) << name;
    EXPECT_EQ(child<QPushButton>(window.get(), "btn_delall")->text(), QStringLiteral("清空列表"));

    EXPECT_EQ(shownIds(*window), idsDown(120, 21));
    QTableView *view = grid(window.get());
    QStringList titles;
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        if (!view->isColumnHidden(column))
            titles << view->model()->headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titles, (QStringList{"标题", "网址", "发布时间"}));
    EXPECT_GE(view->columnWidth(window->rows().model()->columnOf(QStringLiteral("posttime"))), 130);
    EXPECT_EQ(cell(*window, 1, QStringLiteral("posttime")).data().toString(),
              QStringLiteral("2024-05-05 12:00:00"));
    EXPECT_TRUE(cell(*window, 0, QStringLiteral("posttime")).data().toString().isEmpty()); // NULL
    screenshot(window.get(), QStringLiteral("frm_clist"));
}

TEST_F(FrmClistTest, PlanDatesAndKeywordChooseTheRows)
{
    fillPublishedRows();
    const auto window = open<TFrm_clist>();
    auto *plans = child<TCjComboBox>(window.get(), "planlist");
    plans->setFocus();
    QTest::keyClick(plans, Qt::Key_Down); // 甲方案: odd ids
    EXPECT_EQ(shownIds(*window).mid(0, 3), (QList<qint64>{119, 117, 115}));
    EXPECT_EQ(shownIds(*window).size(), 60);

    // "浏览": plan 1 posted from 2 to 3 May: odd ids with i % 5 in {1, 2} and a time.
    child<QDateEdit>(window.get(), "Timestart")->setDate(QDate(2024, 5, 2));
    child<QDateEdit>(window.get(), "Timeend")->setDate(QDate(2024, 5, 3));
    clickChild(window.get(), "btn_look");
    QList<qint64> expected;
    for (qint64 id = 119; id >= 1; id -= 2) {
        if ((id % 5 == 1 || id % 5 == 2) && id % 4)
            expected.append(id);
    }
    EXPECT_EQ(shownIds(*window), expected);

    // "查找" with a quote: every published row whose title holds it, of all plans and dates.
    auto *keyword = child<QLineEdit>(window.get(), "Ekey");
    retype(keyword, QStringLiteral("it'S 天气"));
    clickChild(window.get(), "btn_search");
    EXPECT_EQ(shownIds(*window).size(), 40);
    EXPECT_EQ(shownIds(*window).first(), 120);
    // Enter in the keyword searches too, and leaves the window open.
    retype(keyword, QStringLiteral("新闻 11"));
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(shownIds(*window), (QList<qint64>{119, 118, 116, 115, 113, 112, 110, 11}));
    retype(keyword, QString());
    clickChild(window.get(), "btn_search");
    EXPECT_EQ(shownIds(*window), idsDown(120, 21));
}

TEST_F(FrmClistTest, MarksForPublishingAgainDeletesClearsAndCompacts)
{
    fillPublishedRows();
    const auto window = open<TFrm_clist>();
    clickRow(*window, 0);
    clickRow(*window, 1, Qt::ShiftModifier);
    clickChild(window.get(), "btn_post");
    EXPECT_EQ(countWhere(QStringLiteral("postflag=0 and actionflag=0 and id in (120, 119)")), 2);
    EXPECT_EQ(shownIds(*window), idsDown(118, 19));

    clickRow(*window, 0);
    prompts.answers = {Prompts::Ok};
    clickChild(window.get(), "btn_del");
    EXPECT_EQ(countWhere(QStringLiteral("id=118")), 0);

    clickChild(window.get(), "btn_vacuum");
    EXPECT_EQ(shownIds(*window), idsDown(117, 18));

    prompts.answers = {Prompts::Ok};
    clickChild(window.get(), "btn_delall");
    EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("您确定要删除所有已发布的文章记录？"));
    EXPECT_EQ(prompts.boxes.last().defaultButton, Prompts::Cancel) << "Enter deletes nothing";
    EXPECT_EQ(countWhere(QStringLiteral("postflag=1")), 0);
    EXPECT_EQ(countWhere(QStringLiteral("postflag=0")), 12);
    EXPECT_TRUE(shownIds(*window).isEmpty());
}

} // namespace

// "全选" shows whether every row of the page is selected, whichever way the selection was made.
TEST_F(FrmClistTest, SelectAllShowsWhetherEveryRowIsSelected)
{
    fillPublishedRows();
    const auto window = open<TFrm_clist>();
    auto *selectAll = child<QCheckBox>(window.get(), "chk_all");
    QTableView *view = grid(window.get());
    const int rows = view->model()->rowCount();
    ASSERT_EQ(rows, 100);

    click(selectAll);
    EXPECT_TRUE(selectAll->isChecked());
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), rows);
    // One row clicked: only it is selected, and the box says so.
    clickRow(*window, 3);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);
    EXPECT_FALSE(selectAll->isChecked());
    // Every row selected by keys ticks it; one row taken out again unticks it.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(selectAll->isChecked());
    clickRow(*window, 5, Qt::ControlModifier);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), rows - 1);
    EXPECT_FALSE(selectAll->isChecked());

    // A new page comes without a selection.
    click(selectAll);
    ASSERT_TRUE(selectAll->isChecked());
    clickChild(window.get(), "btn_next");
    EXPECT_EQ(shownIds(*window), idsDown(20, 1));
    EXPECT_FALSE(selectAll->isChecked());
    // Ticked on an empty page, it selects nothing and stays unticked.
    prompts.answers = {Prompts::Ok};
    clickChild(window.get(), "btn_delall");
    ASSERT_EQ(view->model()->rowCount(), 0);
    click(selectAll);
    EXPECT_FALSE(selectAll->isChecked());
}
