// Message boxes and file dialogs of the program on a platform without a screen.
#include "gui/qtfilechooser.h"
#include "gui/qtprompts.h"
#include "gui/qttranslations.h"
#include "support/installers.h"
#include "support/recording.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(QtPrompts, TakeTheDefaultAnswerWithoutAScreenAndReportOneLine)
{
    ASSERT_FALSE(QtPrompts::canShowBoxes()); // the tests run offscreen
    QtPrompts boxes;
    // The default passed in comes back as the answer, here No, so nothing is deleted unasked.
    EXPECT_EQ(boxes.show(Prompts::Icon::Question, QStringLiteral("提示"), QStringLiteral("确定删除？"),
                         Prompts::Yes | Prompts::No, Prompts::No),
              Prompts::No);
    // No default is given here, and the answer without a screen is yes.
    EXPECT_TRUE(boxes.question(QStringLiteral("继续？")));
    // A CR LF pair and a lone LF each become one space, the final break included, which is why the
    // expected line ends in a space.
    EXPECT_EQ(QtPrompts::stderrLine(QStringLiteral("提示"), QStringLiteral("第一行\r\n第二行\n")),
              QStringLiteral("提示: 第一行 第二行 "));
    // An empty caption is replaced by the application's name.
    EXPECT_EQ(QtPrompts::stderrLine(QString(), QStringLiteral("x")),
              QCoreApplication::applicationName() + ": x");
}

TEST(QtPrompts, ABoxStandsOverTheWindowItBelongsTo)
{
    // A start window: frameless and always on top, as the program's is.
    QWidget start(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen);
    start.resize(350, 83);
    QtPrompts boxes;
    // The owner is set while still hidden. It counts only once shown, so the same box maker gives
    // no owner here and the start window further down.
    boxes.setOwner(&start);
    EXPECT_EQ(boxes.boxOwner(), nullptr) << "a hidden owner is no place for a box";

    start.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&start));
    // makeBox() builds the box without running it, which lets the test look at its parent and
    // flags without blocking.
    std::unique_ptr<QMessageBox> box = boxes.makeBox(
        Prompts::Icon::Error, QString(), QStringLiteral("\"ovmain.sql\"文件丢失"), Prompts::Ok, Prompts::Ok);
    EXPECT_EQ(box->parentWidget(), &start);
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "or the start window hides it";
    EXPECT_TRUE(box->isWindow());

    // A dialog in front takes the box before the owner; it does not stay on top.
    QDialog dialog;
    // While it is shown, an application-modal dialog blocks input to the other windows, so a box
    // parented elsewhere would stand behind it.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    box = boxes.makeBox(Prompts::Icon::Question, QString(), QStringLiteral("继续？"),
                        Prompts::Yes | Prompts::No, Prompts::No);
    EXPECT_EQ(box->parentWidget(), &dialog);
    EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The dialog is declared after the box pointer and so is destroyed first. It would delete the
    // box as its child, and the pointer would then delete it a second time.
    box.reset(); // before its parent goes
}

TEST(QtPrompts, QtsOwnButtonsSpeakChinese)
{
    ASSERT_TRUE(installQtChineseTranslations()) << "Qt's translations (qt6-translations-l10n) are installed";
    EXPECT_TRUE(installQtChineseTranslations()) << "a second call keeps the one installed";
    QtPrompts boxes;
    const std::unique_ptr<QMessageBox> box =
        boxes.makeBox(Prompts::Icon::Question, QString(), QStringLiteral("确定删除？"),
                      Prompts::Ok | Prompts::Cancel, Prompts::Ok);
    // The standard buttons take their captions from Qt's own translations, so these texts show
    // that the installed translator is in effect.
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

TEST(QtFileChooser, EveryDialogCountsAsCancelledWithoutAScreen)
{
    QtFileChooser dialogs;
    // The result is an optional path, and an empty one means cancelled.
    EXPECT_FALSE(dialogs.openFile({.caption = QStringLiteral("打开")}));
    EXPECT_FALSE(dialogs.saveFile({.caption = QStringLiteral("保存"), .proposal = QStringLiteral("a.txt")}));
    EXPECT_FALSE(dialogs.chooseFolder({.caption = QStringLiteral("浏览")}));
}

TEST(FileChooser, WithoutOneInstalledEveryDialogIsCancelledAndAFakeAnswersFromItsQueue)
{
    // Stands before the chooser is cleared, so it meets the services unchanged.
    ServicesGuard saved;
    services().fileChooser = nullptr;
    // fileChooser() can be called even with no chooser installed; callers need no null check.
    EXPECT_FALSE(fileChooser().openFile({}));

    // Creating the fake is enough to make it answer fileChooser(), as nothing else installs it
    // here.
    RecordingFileChooser files;
    // Two answers serve three calls: the save gets the path, the open gets a cancel, and the
    // folder call finds the queue used up.
    files.answers = {QStringLiteral("/tmp/词表.txt"), std::nullopt};
    EXPECT_EQ(fileChooser().saveFile(
                  {.caption = QStringLiteral("导出词表"), .proposal = QStringLiteral("伪原创词表.txt")}),
              QStringLiteral("/tmp/词表.txt"));
    EXPECT_FALSE(fileChooser().openFile(
        {.caption = QStringLiteral("导入词表"), .filter = QStringLiteral("文本 (*.txt)")}));
    EXPECT_FALSE(fileChooser().chooseFolder({.proposal = QStringLiteral("/tmp")})) << "the queue is empty";
    // Cancelled dialogs are recorded too, with their requests, so all three calls are counted.
    ASSERT_EQ(files.dialogs.size(), 3);
    EXPECT_EQ(files.dialogs[0].kind, RecordingFileChooser::Kind::Save);
    EXPECT_EQ(files.dialogs[0].request.proposal, QStringLiteral("伪原创词表.txt"));
    EXPECT_EQ(files.dialogs[1].request.filter, QStringLiteral("文本 (*.txt)"));
    EXPECT_EQ(files.dialogs[2].kind, RecordingFileChooser::Kind::Folder);
}
