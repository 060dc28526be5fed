// Message boxes of the program on a platform without a screen.
#include "gui/qtprompts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(QtPrompts, TakeTheDefaultAnswerWithoutAScreenAndReportOneLine)
{
    ASSERT_FALSE(QtPrompts::canShowBoxes()); // the tests run offscreen
    QtPrompts boxes;
    EXPECT_EQ(boxes.show(Prompts::Icon::Question, QStringLiteral("提示"), QStringLiteral("确定删除？"),
                         Prompts::Yes | Prompts::No, Prompts::No),
              Prompts::No);
    EXPECT_TRUE(boxes.question(QStringLiteral("继续？")));
    EXPECT_EQ(QtPrompts::stderrLine(QStringLiteral("提示"), QStringLiteral("第一行\r\n第二行\n")),
              QStringLiteral("提示: 第一行 第二行 "));
    EXPECT_EQ(QtPrompts::stderrLine(QString(), QStringLiteral("x")),
              QCoreApplication::applicationName() + ": x");
}
