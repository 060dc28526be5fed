// Message boxes and file dialogs of the program on a platform without a screen.
#include "gui/qtfilechooser.h"
#include "gui/qtprompts.h"
#include "support/installers.h"
#include "support/recording.h"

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

TEST(QtFileChooser, EveryDialogCountsAsCancelledWithoutAScreen)
{
    QtFileChooser dialogs;
    EXPECT_FALSE(dialogs.openFile({.caption = QStringLiteral("打开")}));
    EXPECT_FALSE(dialogs.saveFile({.caption = QStringLiteral("保存"), .proposal = QStringLiteral("a.txt")}));
    EXPECT_FALSE(dialogs.chooseFolder({.caption = QStringLiteral("浏览")}));
}

TEST(FileChooser, WithoutOneInstalledEveryDialogIsCancelledAndAFakeAnswersFromItsQueue)
{
    ServicesGuard saved;
    services().fileChooser = nullptr;
    EXPECT_FALSE(fileChooser().openFile({}));

    RecordingFileChooser files;
    files.answers = {QStringLiteral("/tmp/词表.txt"), std::nullopt};
    EXPECT_EQ(fileChooser().saveFile(
                  {.caption = QStringLiteral("导出词表"), .proposal = QStringLiteral("伪原创词表.txt")}),
              QStringLiteral("/tmp/词表.txt"));
    EXPECT_FALSE(fileChooser().openFile(
        {.caption = QStringLiteral("导入词表"), .filter = QStringLiteral("文本 (*.txt)")}));
    EXPECT_FALSE(fileChooser().chooseFolder({.proposal = QStringLiteral("/tmp")})) << "the queue is empty";
    ASSERT_EQ(files.dialogs.size(), 3);
    EXPECT_EQ(files.dialogs[0].kind, RecordingFileChooser::Kind::Save);
    EXPECT_EQ(files.dialogs[0].request.proposal, QStringLiteral("伪原创词表.txt"));
    EXPECT_EQ(files.dialogs[1].request.filter, QStringLiteral("文本 (*.txt)"));
    EXPECT_EQ(files.dialogs[2].kind, RecordingFileChooser::Kind::Folder);
}
