// Hints of the program's windows.
#include "gui/hintwindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

TEST(HintWindow, ShowsAtOnceWithTheTextAsItIs)
{
    // Changes the application's style, so the delays are read back through the style and not from
    // a window.
    TOvHintWindow::install();
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 0);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), 500);

    // The first hint keeps its ampersand, which is not taken as a shortcut mark. The second looks
    // like rich text, so it is escaped and wrapped, and the tags appear as typed.
    const struct
    {
        QString hint;
        QString shown;
    } cases[] = {
        {QStringLiteral("保存&退出"), QStringLiteral("保存&退出")},
        {QStringLiteral("<b>bold</b> & more"),
         QStringLiteral("<p style='white-space:pre'>&lt;b&gt;bold&lt;/b&gt; &amp; more</p>")},
    };
    for (const auto &c : cases) {
        QWidget widget;
        widget.setToolTip(c.hint);
        widget.resize(100, 40);
        widget.show();
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
        // sendEvent() delivers synchronously, so the tip can be checked on the next line without
        // waiting.
        QApplication::sendEvent(&widget, &event);
        EXPECT_TRUE(QToolTip::isVisible()) << qPrintable(c.hint);
        EXPECT_EQ(QToolTip::text(), c.shown);
        QToolTip::hideText();
    }
}
