// The input dialog on the offscreen platform, driven with real clicks and keys through AskInput, as the
// editors and the lock prompt use it.
#include "gui/dlg_inputmsg.h"
#include "gui/frm_help.h"
#include "gui/widenumberedit.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/recording.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Empties the field and types the keys.
void retype(QWidget *field, const QString &keys)
{
    // Real key events rather than setText, so the field's own key handling takes part. With no
    // keys to type, the field is left blank.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, keys);
}

// Pastes the text over the field's whole text with Ctrl+V, as the user would.
void pasteOver(QLineEdit *field, const QString &text)
{
    // Pasting brings in text that the counter fields refuse when it is typed, such as x. It also
    // counts as an edit that can be undone, which setText does not.
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// Common ground for the dialog tests: message boxes go to a recorder, and what outlives a dialog,
// such as the help window and the global result text, is cleared after each test.
class InputDialogTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CloseHelp();
        // Objects given to deleteLater are destroyed only when their DeferredDelete event is
        // delivered. No event loop runs at this point, so the events are sent by hand, and after
        // CloseHelp, so that whatever it posts is included.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DialogResultText.clear();
    }

    // Asks through the dialog, answered by the callback.
    std::optional<QString> ask(const InputRequest &request, const std::function<void(QWidget *)> &answer)
    {
        // The answer has to be in place before AskInput, which does not return until the dialog is
        // closed. Each callback therefore ends by pressing OK, Cancel or Escape. OK gives a text,
        // perhaps an empty one; a cancelled dialog gives no value.
        ModalAnswer modal(answer);
        return AskInput(nullptr, request);
    }

    RecordingPrompts prompts;
};
} // namespace

TEST_F(InputDialogTest, EachModeShowsItsPageHeightAndFocus)
{
    // Modes 3 and 4 share the counter page. Modes outside 1 to 8 show the page of mode 1, but the
    // stored mode is not corrected: after -3, dlgModal() still returns -3.
    const struct
    {
        int mode;
        const char *page;
        int height;
        const char *focus;
    } cases[] = {
        {1, "tsmsg", 134, "msg"},      {2, "tsmult", 274, "msgmult"},     {3, "tsstep", 160, "Estart"},
        {4, "tsstep", 160, "Estart"},  {5, "tstime", 274, "msgtime"},     {6, "tsrange", 134, "Emin"},
        {7, "tslist", 274, "msglist"}, {8, "tsrndstr", 274, "msgrndstr"}, {0, "tsmsg", 134, "msg"},
        {-3, "tsmsg", 134, "msg"},     {12, "tsmsg", 134, "msg"},
    };
    for (const auto &c : cases) {
        const auto result =
            ask({.mode = c.mode, .prompt = QStringLiteral("请填写数值：")}, [&](QWidget *dialog) {
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("输入窗"));
                EXPECT_EQ(dialog->size(), QSize(260, c.height)) << c.mode;
                EXPECT_EQ(child<QStackedWidget>(dialog, "pageinput")->currentWidget()->objectName(),
                          QString::fromLatin1(c.page))
                    << c.mode;
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus)) << c.mode;
                EXPECT_EQ(child<QLabel>(dialog, "ltip")->text(), QStringLiteral("请填写数值："));
                EXPECT_FALSE(child<QToolButton>(dialog, "btn_help")->isVisible())
                    << "no help text, no help icon";
                click(child<QPushButton>(dialog, "Btn_cancel"));
            });
        EXPECT_FALSE(result) << c.mode;
        EXPECT_EQ(TInputDlg::dlgModal(), c.mode) << "the mode stays set";
    }
}

TEST_F(InputDialogTest, TheHelpIconShowsThePromptsHelpText)
{
    const QString help = QStringLiteral("时间标记\r\n　　用于获得系统当前时间。");
    ask({.mode = 5, .prompt = QStringLiteral("请设置时间格式："), .help = help}, [&](QWidget *dialog) {
        // The help text comes with CR LF line ends; the tooltip and the help window both show it
        // with plain LF, and the wide spaces of the indent stay.
        EXPECT_EQ(child<QLabel>(dialog, "ltip")->toolTip(),
                  QStringLiteral("时间标记\n　　用于获得系统当前时间。"));
        auto *icon = child<QToolButton>(dialog, "btn_help");
        ASSERT_TRUE(icon->isVisible());
        click(icon);
        // The help window opens while the dialog is modal and does not close it, so Cancel still
        // has to be pressed below.
        ASSERT_NE(TFrm_help::current(), nullptr);
        EXPECT_EQ(TFrm_help::current()->title(), QStringLiteral("帮助：输入窗"));
        EXPECT_EQ(TFrm_help::current()->text(),
                  QString(help).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        click(child<QPushButton>(dialog, "Btn_cancel"));
    });
}

TEST_F(InputDialogTest, OkReturnsWhatTheFieldsGiveByMode)
{
    // Mode 1 keeps fifty characters of fifty-one.
    EXPECT_EQ(ask({.mode = 1},
                  [](QWidget *dialog) {
                      QTest::keyClicks(child<QLineEdit>(dialog, "msg"), QStringLiteral("x").repeated(51));
                      click(child<QPushButton>(dialog, "Btn_ok"));
                  }),
              QStringLiteral("x").repeated(50));
    // A line break in the memo comes back as CR LF, although QPlainTextEdit itself gives LF. The
    // Chinese text goes through typeText because QTest::keyClicks narrows each character to
    // Latin-1 and would lose it.
    EXPECT_EQ(ask({.mode = 2},
                  [](QWidget *dialog) {
                      auto *memo = child<QPlainTextEdit>(dialog, "msgmult");
                      QTest::keyClicks(memo, QStringLiteral("1-99"));
                      QTest::keyClick(memo, Qt::Key_Return);
                      typeText(memo, QStringLiteral("中国"));
                      click(child<QPushButton>(dialog, "Btn_ok"));
                  }),
              QStringLiteral("1-99\r\n中国"));
    // The counter of the Part's example; then a sub-loop, which always loops.
    EXPECT_EQ(ask({.mode = 3},
                  [](QWidget *dialog) {
                      EXPECT_EQ(child<QLineEdit>(dialog, "Estart")->text(), QStringLiteral("5"));
                      EXPECT_EQ(child<QLineEdit>(dialog, "Eend")->text(), QStringLiteral("1"));
                      EXPECT_FALSE(child<QCheckBox>(dialog, "Eloop")->isChecked());
                      // The result is the inside of a counter tag: mode, start, end, step and
                      // current number. The current number has no field typed here and equals the
                      // start, so the 1 typed as Estart appears twice in "noloop,1,10,2,1".
                      retype(child<QLineEdit>(dialog, "Estart"), QStringLiteral("1"));
                      retype(child<QLineEdit>(dialog, "Eend"), QStringLiteral("10"));
                      retype(child<QLineEdit>(dialog, "Estep"), QStringLiteral("2"));
                      click(child<QPushButton>(dialog, "Btn_ok"));
                  }),
              QStringLiteral("noloop,1,10,2,1"));
    EXPECT_EQ(ask({.mode = 4},
                  [](QWidget *dialog) {
                      auto *loop = child<QCheckBox>(dialog, "Eloop");
                      EXPECT_TRUE(loop->isChecked());
                      // The click goes near the left edge, onto the box itself, because the middle
                      // of a wide check box can lie beyond its label, where Qt ignores clicks. The
                      // same click in mode 3 below does switch the box, which shows that here it
                      // is the mode that stops it.
                      QTest::mouseClick(loop, Qt::LeftButton, {}, QPoint(6, loop->height() / 2));
                      EXPECT_TRUE(loop->isChecked()) << "read-only";
                      // Fifteen digits are far beyond 32 bits, so the step has to pass through the
                      // dialog as a larger number or as text.
                      retype(child<QLineEdit>(dialog, "Estep"), QStringLiteral("999999999999999"));
                      click(child<QPushButton>(dialog, "Btn_ok"));
                  }),
              QStringLiteral("loop,5,1,999999999999999,5"));
    EXPECT_EQ(ask({.mode = 3},
                  [](QWidget *dialog) {
                      auto *loop = child<QCheckBox>(dialog, "Eloop");
                      EXPECT_TRUE(loop->isEnabled());
                      QTest::mouseClick(loop, Qt::LeftButton, {}, QPoint(6, loop->height() / 2));
                      click(child<QPushButton>(dialog, "Btn_ok"));
                  }),
              QStringLiteral("loop,5,1,1,5"));
    // The time format: buttons insert their codes at the cursor.
    EXPECT_EQ(ask({.mode = 5},
                  [](QWidget *dialog) {
                      click(child<QToolButton>(dialog, "tbnormal_zh"));
                      QTest::keyClicks(child<QPlainTextEdit>(dialog, "msgtime"), QStringLiteral(" "));
                      click(child<QToolButton>(dialog, "tbhour"));
                      click(child<QToolButton>(dialog, "tbweek_zh"));
                      click(child<QPushButton>(dialog, "Btn_ok"));
                  }),
              QStringLiteral("Y年M月D日 hW"));
    // Counts: the smaller first; blank counts one.
    const auto range = [&](const char *low, const char *high) {
        return ask({.mode = 6}, [&](QWidget *dialog) {
            retype(child<QLineEdit>(dialog, "Emin"), QString::fromLatin1(low));
            retype(child<QLineEdit>(dialog, "Emax"), QString::fromLatin1(high));
            click(child<QPushButton>(dialog, "Btn_ok"));
        });
    };
    EXPECT_EQ(range("5", "3"), QStringLiteral("3-5"));
    // Equal counts shrink to one number without a hyphen. In the last case 0 is kept, since only a
    // blank counts as one, and 500 comes out as 100.
    EXPECT_EQ(range("4", "4"), QStringLiteral("4"));
    EXPECT_EQ(range("", "7"), QStringLiteral("1-7"));
    EXPECT_EQ(range("0", "500"), QStringLiteral("0-100"));
    // A random string: quick buttons, lengths, no angle brackets.
    EXPECT_EQ(ask({.mode = 8},
                  [](QWidget *dialog) {
                      EXPECT_EQ(child<QLineEdit>(dialog, "itemws_slen")->text(), QStringLiteral("8"));
                      auto *memo = child<QPlainTextEdit>(dialog, "msgrndstr");
                      // Angle brackets would clash with the ends of the tag that this text goes
                      // into, so only ab remains of the typed keys. The digits button adds to that
                      // text instead of replacing it.
                      QTest::keyClicks(memo, QStringLiteral("a<b>"));
                      click(child<QToolButton>(dialog, "btndigits"));
                      retype(child<QLineEdit>(dialog, "itemws_slen"), QStringLiteral("6"));
                      retype(child<QLineEdit>(dialog, "itemws_elen"), QStringLiteral("10"));
                      click(child<QPushButton>(dialog, "Btn_ok"));
                  }),
              QStringLiteral("6-10,ab0123456789"));
}

TEST_F(InputDialogTest, AListOfTenThousandEntriesShowsThemAndThePickWorks)
{
    QStringList entries;
    for (int i = 0; i < 10000; ++i)
        entries << QStringLiteral("数据项%1").arg(i);
    EXPECT_EQ(ask({.mode = 7, .entries = entries},
                  [](QWidget *dialog) {
                      auto *list = child<QListWidget>(dialog, "msglist");
                      EXPECT_EQ(list->count(), 10000);
                      EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 18);
                      const QModelIndex wanted = list->model()->index(7777, 0);
                      // Only a row inside the visible part of the list can be hit by a mouse
                      // click, so row 7777 is scrolled into view first.
                      list->scrollTo(wanted);
                      clickCell(list, wanted);
                      click(child<QPushButton>(dialog, "Btn_ok"));
                  }),
              QStringLiteral("数据项7777"));
    // OK without a pick gives an empty text, which is not the same as a cancelled dialog: an
    // optional without a value would not compare equal to QString().
    EXPECT_EQ(ask({.mode = 7, .entries = entries},
                  [](QWidget *dialog) { click(child<QPushButton>(dialog, "Btn_ok")); }),
              QString())
        << "nothing picked";
}

TEST_F(InputDialogTest, CancelAndClosingClearAPresetResult)
{
    for (const bool byEscape : {false, true}) {
        // Built by hand instead of through ask(), because the preset text has to be in
        // DialogResultText before exec() starts. The mode is set first, since the dialog reads it
        // to choose its page.
        TInputDlg dialog;
        TInputDlg::setDlgmodal(1);
        DialogResultText = QStringLiteral("the caller's text");
        ModalAnswer answer([&](QWidget *shown) {
            QTest::keyClicks(child<QLineEdit>(shown, "msg"), QStringLiteral("typed"));
            if (byEscape)
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                click(child<QPushButton>(shown, "Btn_cancel"));
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        // Neither the preset nor the typed text may remain, or a caller that reads the global
        // after a cancel would take it for an answer.
        EXPECT_TRUE(DialogResultText.isEmpty()) << byEscape;
    }
}

TEST_F(InputDialogTest, TheMaskedLineShowsStars)
{
    ask({.mode = 1, .masked = true}, [](QWidget *dialog) {
        auto *line = child<QLineEdit>(dialog, "msg");
        EXPECT_EQ(line->echoMode(), QLineEdit::Password);
        // The line edit draws its mask with the character that its style returns for this hint.
        // The field is passed along because a style may answer differently for each widget.
        EXPECT_EQ(line->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line), u'*');
        click(child<QPushButton>(dialog, "Btn_cancel"));
    });
    // Asked after the masked request, so masking that outlived its dialog would show here.
    ask({.mode = 1}, [](QWidget *dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "msg")->echoMode(), QLineEdit::Normal)
            << "every other caller: plain";
        click(child<QPushButton>(dialog, "Btn_cancel"));
    });
}

TEST_F(InputDialogTest, CounterFieldsTakeNumberKeysAndRepairWhatWasPasted)
{
    const auto result = ask({.mode = 3}, [&](QWidget *dialog) {
        auto *start = child<QLineEdit>(dialog, "Estart");
        auto *end = child<QLineEdit>(dialog, "Eend");
        start->setFocus();
        // The cursor goes behind the preset 5, so of all the keys that follow only the final 1
        // gets in and makes 51.
        QTest::keyClick(start, Qt::Key_End);
        QTest::keyClicks(start, QStringLiteral("a-"));
        typeText(start, QStringLiteral("中"));
        QTest::keyClicks(start, QStringLiteral(" 1"));
        EXPECT_EQ(start->text(), QStringLiteral("51")) << "letters and signs are not typed";

        // A paste that is no number: the last edit undone, the focus back, one box.
        pasteOver(start, QStringLiteral("x"));
        QTest::keyClick(start, Qt::Key_Tab);
        // Pending events are run before the checks, so that work the exit check has put off is
        // done too. The paste replaced the whole text in one edit, and undoing it brings back 51.
        QCoreApplication::processEvents();
        EXPECT_EQ(start->text(), QStringLiteral("51"));
        EXPECT_EQ(QApplication::focusWidget(), start);
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("此处必须为数字"));
        EXPECT_EQ(prompts.boxes[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::Information);

        // Beyond 64 bits is no number either; a field holding nothing else becomes "1".
        end->setFocus();
        end->selectAll();
        end->del();
        // Twenty nines exceed the largest signed 64-bit number, 9223372036854775807, which has
        // nineteen digits. QLineEdit::setText also clears the undo history, so there is no earlier
        // text to go back to and the field falls back to "1".
        end->setText(QStringLiteral("99999999999999999999"));
        QTest::keyClick(end, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(end->text(), QStringLiteral("1"));
        EXPECT_EQ(QApplication::focusWidget(), end);
        EXPECT_EQ(prompts.boxes.size(), 2);

        // A signed 64-bit number passes.
        pasteOver(end, QStringLiteral("-5"));
        QTest::keyClick(end, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // The minus sign is refused as a key, but the exit check judges the whole number, so a
        // pasted -5 stays and no third box appears.
        EXPECT_EQ(end->text(), QStringLiteral("-5"));
        EXPECT_EQ(prompts.boxes.size(), 2);
        click(child<QPushButton>(dialog, "Btn_ok"));
    });
    EXPECT_EQ(result, QStringLiteral("noloop,51,-5,1,51"));
}

TEST_F(InputDialogTest, TwoWrongFieldsNeverBounceTheFocus)
{
    ask({.mode = 3}, [&](QWidget *dialog) {
        auto *start = child<QLineEdit>(dialog, "Estart");
        auto *end = child<QLineEdit>(dialog, "Eend");
        end->setText(QStringLiteral("y")); // left wrong in a way no exit saw
        pasteOver(start, QStringLiteral("x"));
        QTest::keyClick(start, Qt::Key_Tab); // on to Eend
        // Moving the focus back to Estart makes Eend lose it while Eend is wrong as well. If that
        // counted as an exit, a second box would appear and the focus would jump to Eend and back
        // again. Several rounds of events give such a chain time to show.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(prompts.boxes.size(), 1) << "one exit, one box";
        EXPECT_EQ(QApplication::focusWidget(), start);
        EXPECT_EQ(start->text(), QStringLiteral("5"));
        EXPECT_EQ(end->text(), QStringLiteral("y")) << "its own exit has not come yet";
        click(child<QPushButton>(dialog, "Btn_cancel"));
    });
    EXPECT_EQ(prompts.boxes.size(), 1);
}

TEST_F(InputDialogTest, OkOnAWrongCounterKeepsTheDialogAndCancelShowsNothing)
{
    const auto result = ask({.mode = 3}, [&](QWidget *dialog) {
        auto *start = child<QLineEdit>(dialog, "Estart");
        pasteOver(start, QStringLiteral("12x"));
        // Pressing the button takes the focus from the field and so sets off its check. That press
        // only repairs the field, undoing 12x as a whole and not cutting it to 12; the second
        // press finds a 5 and closes the dialog.
        click(child<QPushButton>(dialog, "Btn_ok"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->isVisible()) << "the press that left the field does nothing else";
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(start->text(), QStringLiteral("5"));
        EXPECT_EQ(QApplication::focusWidget(), start);
        click(child<QPushButton>(dialog, "Btn_ok"));
    });
    EXPECT_EQ(result, QStringLiteral("noloop,5,1,1,5"));

    // Neither "取消" nor closing with Escape shows the number box.
    for (const bool byEscape : {false, true}) {
        const auto cancelled = ask({.mode = 4}, [&](QWidget *dialog) {
            pasteOver(child<QLineEdit>(dialog, "Eend"), QStringLiteral("x"));
            // Escape is sent to the field and not to the dialog, so it passes the field's own key
            // handling while the wrong text is still there.
            if (byEscape)
                QTest::keyClick(child<QLineEdit>(dialog, "Eend"), Qt::Key_Escape);
            else
                click(child<QPushButton>(dialog, "Btn_cancel"));
        });
        // The dialog is closed by now, but a check queued when the field was left could still
        // bring up its box. Events are run to let it appear; the one box counted below is from the
        // first half of this test.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(cancelled) << byEscape;
        EXPECT_EQ(prompts.boxes.size(), 1) << byEscape;
    }
}
