/*
 * Drives the work log views through the global log functions and reads back what each view holds.
 * The fixture installs a WorkLogViews over a tab widget as the log service, so AddWorkLog,
 * AddBlankLine, ClearWorkViews and ShowHistoryPage all end up in it. The tests cover the line
 * limits, plain text and colours, clearing, the switch away from the welcome page, and oversized
 * lines.
 */
#include "console/logview.h"
#include "engine/platform/services.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

class LogViewsTest : public ::testing::Test
{
protected:
    // `welcome` is handed to `views` before it becomes a tab; inserting it makes the tab widget
    // its owner. QTabWidget keeps its current page when a tab is inserted ahead of it, so the
    // welcome page is selected explicitly, and the history test relies on starting there.
    LogViewsTest() : welcome(new QTextBrowser), views(&pages, welcome)
    {
        pages.insertTab(0, welcome, QStringLiteral("欢迎"));
        pages.setCurrentIndex(0);
        services().workLog = &views;
    }
    QString viewText(WorkView which) const { return views.view(which)->text(); }

    QTabWidget pages;
    QTextBrowser *welcome;
    // Declared after the tab widget and the welcome page it is built from, and therefore destroyed
    // before them.
    WorkLogViews views;
};

} // namespace

TEST_F(LogViewsTest, EachViewKeepsAtMostItsLimitAndDropsLeadingBlankLines)
{
    for (WorkView which : {WorkView::Info, WorkView::codeview_result, WorkView::codeview}) {
        WorkLogView *view = views.view(which);
        const int limit = view->lineLimit();
        for (int i = 1; i <= limit; ++i)
            AddWorkLog(which, QString::number(i), LogColour::Black);
        EXPECT_EQ(view->lineCount(), limit);
        AddWorkLog(which, QString::number(limit + 1), LogColour::Black);
        EXPECT_EQ(view->lineCount(), limit);
        EXPECT_TRUE(viewText(which).startsWith(QStringLiteral("2\n")));
        // A message of several lines counts with all of them, and a blank line left on top goes too.
        AddWorkLog(which, QStringLiteral("a\r\n\r\nb"), LogColour::Black);
        EXPECT_EQ(view->lineCount(), limit);
        AddWorkLog(which, QStringLiteral("c"), LogColour::Black);
        // At most, not equal: with a limit of three the view would hold "a", a blank and "b".
        // Adding "c" drops "a", then the blank on top, and two lines remain.
        EXPECT_LE(view->lineCount(), limit);
        EXPECT_FALSE(viewText(which).startsWith(u'\n'));
    }
}

TEST_F(LogViewsTest, TextIsShownAsPlainTextWithoutNulAndInItsColour)
{
    const QString text = QStringLiteral("<b>bold</b><img src=x>&amp;") + QChar(0) + QStringLiteral("end");
    AddWorkLog(WorkView::codeview_result, text, LogColour::Red);
    EXPECT_EQ(viewText(WorkView::codeview_result), QStringLiteral("<b>bold</b><img src=x>&amp;end"));
    EXPECT_TRUE(PlanLogResult.contains(QChar(0))) << "the gathered text keeps what was passed in";

    // The document is read directly below, so the line must have been written into it first.
    views.view(WorkView::codeview_result)->flush();
    QTextCursor cursor(views.view(WorkView::codeview_result)->document());
    // charFormat() describes the character before the cursor, so the cursor moves to the end of
    // the line to read the colour of its text.
    cursor.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(logColour(LogColour::Blue), QColor(0, 0, 255));
    EXPECT_EQ(logColour(LogColour::Purple), QColor(128, 0, 128));
}

TEST_F(LogViewsTest, ClearByNameAndByFocus)
{
    const QList<WorkView> all = {WorkView::Info, WorkView::codeview, WorkView::codeview_fx,
                                 WorkView::codeview_post, WorkView::codeview_result};
    struct Case
    {
        QString which;
        QList<WorkView> cleared;
    };
    // An empty name clears the three code views but spares Info and codeview_result. Names are
    // case-sensitive, so "Info" clears nothing.
    const QList<Case> cases = {
        {QString(), {WorkView::codeview, WorkView::codeview_fx, WorkView::codeview_post}},
        {QStringLiteral("all"), all},
        {QStringLiteral("info"), {WorkView::Info}},
        {QStringLiteral("codeview_result"), {WorkView::codeview_result}},
        {QStringLiteral("Info"), {}},
    };
    for (const Case &c : cases) {
        for (WorkView which : all)
            AddWorkLog(which, QStringLiteral("line"), LogColour::Black);
        ClearWorkViews(c.which);
        for (WorkView which : all)
            EXPECT_EQ(views.view(which)->lineCount() == 0, c.cleared.contains(which))
                << c.which.toStdString() << " " << workViewName(which).toStdString();
        ClearWorkViews(QStringLiteral("all"));
    }

    pages.show();
    for (WorkView which : all)
        AddWorkLog(which, QStringLiteral("line"), LogColour::Black);
    // A widget on a hidden page cannot take the focus, so its page is brought forward first.
    pages.setCurrentWidget(views.view(WorkView::codeview_fx));
    views.view(WorkView::codeview_fx)->setFocus();
    QApplication::processEvents();
    views.clearFocusedView();
    for (WorkView which : all)
        EXPECT_EQ(views.view(which)->lineCount() == 0, which == WorkView::codeview_fx);
}

TEST_F(LogViewsTest, HistoryPageIsShownOnceOnlyAndOnlyFromTheWelcomePage)
{
    ShowHistoryPage();
    EXPECT_EQ(pages.currentWidget(), views.view(WorkView::Info));
    // Going back to the welcome page by hand shows that the second call is stopped by having run
    // before, not by the page it starts from.
    pages.setCurrentWidget(welcome);
    ShowHistoryPage();
    EXPECT_EQ(pages.currentWidget(), welcome);
}

TEST_F(LogViewsTest, BlankLinesAndHugeLinesDoNotBreakTheView)
{
    AddBlankLine(WorkView::Info);
    AddWorkLog(WorkView::Info, QStringLiteral("x"), LogColour::Black);
    // A blank line on top stays here because nothing has been dropped yet; the limit test covers
    // the other case.
    EXPECT_EQ(viewText(WorkView::Info), QStringLiteral("\nx"));

    const QString huge(10 * 1024 * 1024, u'y');
    AddWorkLog(WorkView::codeview, huge, LogColour::Black);
    EXPECT_EQ(views.view(WorkView::codeview)->lineCount(), 1);
    EXPECT_LT(viewText(WorkView::codeview).size(), huge.size()) << "the view shows the start of a huge line";
}
