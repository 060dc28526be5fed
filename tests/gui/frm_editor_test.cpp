// The tag editor on the offscreen platform: its modes, its buttons (through the input dialog where they ask),
// its check at "确定" and its preview, driven with real clicks and keys.
#include "gui/dlg_inputmsg.h"
#include "gui/frm_editor.h"
#include "gui/tagediting.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/recording.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Apart from one case that builds the window itself, these tests open the editor through edit(),
// which arms a ModalAnswer with a callback and then calls EditRuleText. The callback works the
// open window and ends with btn_ok or btn_cancel; the optional text that comes back is the result
// to compare. Tags that ask for input arm a second ModalAnswer inside the callback, before the
// click that opens the dialog. Message boxes are read from the fixture's prompts.
// EditorResultText, the editor's mode and its current window exist outside any one test, so state
// can carry over.
QPlainTextEdit *memo(QWidget *window)
{
    return child<QPlainTextEdit>(window, "content");
}

// Empties the field and types the keys.
void retype(QWidget *field, const QString &keys)
{
    field->setFocus();
    // Selecting everything first lets one Delete clear whatever value the field starts with;
    // otherwise the keys would be added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, keys);
}

// Puts the caret at the end of the memo.
void toEnd(QPlainTextEdit *edit)
{
    edit->setFocus();
    // Ctrl+End goes to the end of the document, plain End only to the end of the line, so this
    // also holds for text of several lines.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
}

// The mode test walks this whole list, so a button that a mode does not name is checked to be
// hidden. A new toolbar button is covered only once it is added here.
const QStringList AllButtons = {"TB2", "TB5",    "TB3",    "TB1",      "TB4",    "TB6",    "TB7",     "TB8",
                                "TB9", "TBlist", "TBtime", "TBrndpos", "TBnoeq", "TBnull", "TBrndstr"};

class TagEditorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Closed editors wait for a DeferredDelete event, and no event loop runs between tests to
        // deliver it. Sending it here frees them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The result text outlives the window that set it; emptied here, it cannot pass for the
        // next test's answer.
        EditorResultText.clear();
    }

    // Opens the editor through EditRuleText, answered by the callback.
    std::optional<QString> edit(int mode, const QString &text, const std::function<void(QWidget *)> &answer)
    {
        // Armed before the call below, which returns only when the editor has been answered, and
        // kept in scope until then.
        ModalAnswer modal(answer);
        // An optional without a value means cancelled. Comparing the result with a QString
        // therefore also checks that the editor was accepted.
        return EditRuleText(nullptr, mode, text);
    }

    // Each test gets a new fixture and so starts with no boxes. Within a test they add up in
    // order, so a count of 1 at the end also says that no other step raised one.
    RecordingPrompts prompts;
};
} // namespace

TEST_F(TagEditorTest, EachModeShowsItsButtonsAndHeader)
{
    const struct
    {
        int mode;
        QStringList shown;
        const char *header;
    } cases[] = {
        {1,
         {"TB2", "TB3", "TB1", "TB4", "TB6", "TB7", "TBlist", "TBtime", "TBrndpos", "TBnoeq", "TBnull"},
         "请在下栏输入将被替换的内容，点击工具栏按钮可以插入对应功能标记"},
        {2,
         {"TB5", "TB7", "TBlist", "TBtime", "TBrndstr"},
         "请在下栏输入用于替换的新内容，点击工具栏按钮可以插入对应功能标记"},
        {3,
         {"TB8", "TB9", "TBtime", "TBrndstr"},
         "请在下栏输入列表网址，选中网址的增减变量后点“步进”按钮设置自动步进参数"},
    };
    for (const auto &c : cases) {
        edit(c.mode, QStringLiteral("原文"), [&](QWidget *window) {
            EXPECT_EQ(window->windowTitle(), QStringLiteral("编辑窗"));
            // A child counts as visible only while its window is shown, so this has to run inside
            // the callback, not after edit() returns.
            for (const QString &name : AllButtons)
                EXPECT_EQ(child<QToolButton>(window, qPrintable(name))->isVisible(), c.shown.contains(name))
                    << c.mode << " " << qPrintable(name);
            EXPECT_EQ(child<QLabel>(window, "headp")->text(), QString::fromUtf8(c.header));
            EXPECT_EQ(child<QGroupBox>(window, "panview")->isVisible(), c.mode == 3);
            EXPECT_EQ(QApplication::focusWidget(), memo(window));
            if (c.mode == 3) {
                EXPECT_EQ(memo(window)->height(), 72);
                EXPECT_EQ(memo(window)->textCursor().selectedText(), QStringLiteral("http://"));
                EXPECT_EQ(child<QGroupBox>(window, "panview")->title(), QStringLiteral("部分预览"));
            } else {
                EXPECT_EQ(memo(window)->toPlainText(), QStringLiteral("原文"));
            }
            clickChild(window, "btn_cancel");
        });
    }
    // The mode is static: it keeps the last case's value after the windows have closed.
    EXPECT_EQ(Tfrm_editor::editorMode(), 3);
}

TEST_F(TagEditorTest, AnotherModeChangesNothingAndShownButtonsStay)
{
    Tfrm_editor window;
    window.btn_init(2);
    // An unknown mode is ignored, so the mode stays 2.
    window.btn_init(7);
    EXPECT_EQ(Tfrm_editor::editorMode(), 2);
    // Mode 1 adds its buttons to those of mode 2 and hides none: TB5 and TBrndstr come from mode
    // 2, TB2 and TBnull from mode 1. TB8 belongs to mode 3 alone and stays hidden.
    window.btn_init(1);
    window.show();
    // The actions: a full toolbar moves buttons into its extension menu.
    for (const char *name : {"TB5", "TBrndstr", "TB2", "TBnull"})
        EXPECT_TRUE(
            child<QAction>(&window, qPrintable(QStringLiteral("act_") + QLatin1String(name)))->isVisible())
            << name;
    EXPECT_FALSE(child<QAction>(&window, "act_TB8")->isVisible());
}

TEST_F(TagEditorTest, PlainButtonsInsertTheirTagsAtTheCaret)
{
    const auto result = edit(1, QStringLiteral("<%itemdata%>中<%itemdata2%>"), [](QWidget *window) {
        QPlainTextEdit *text = memo(window);
        toEnd(text);
        QTest::keyClicks(text, QStringLiteral("x")); // item tags may not touch in this mode
        // With <%itemdata%> and <%itemdata2%> already in the text, this click inserts
        // <%itemdata3%>.
        clickChild(window, "TB2");                   // the next free item tag
        clickChild(window, "TB3");
        clickChild(window, "TB1");
        clickChild(window, "TB4");
        clickChild(window, "TB6");
        // The list values through TBlist's drop-down.
        QAction *title = window->findChild<QAction *>(QStringLiteral("listtitle"));
        // A failed ASSERT leaves only this callback, not the test; the comparison after edit()
        // still runs.
        ASSERT_NE(title, nullptr);
        title->trigger();
        // Typing replaces a selection, and so does a tag.
        QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
        // Selects just the first character, "<". TB6 puts #-0-# in its place, which is why the
        // result begins with "#-0-#%itemdata%>".
        QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
        clickChild(window, "TB6");
        clickChild(window, "btn_ok");
    });
    // After the "x" the tags stand in the order of the clicks: TB2 <%itemdata3%>, TB3 <%crlf%>,
    // TB1 <%var%>, TB4 <%blank%>, TB6 #-0-#, then the list title.
    EXPECT_EQ(result,
              QStringLiteral(
                  "#-0-#%itemdata%>中<%itemdata2%>x<%itemdata3%><%crlf%><%var%><%blank%>#-0-#<[列表标题]>"));
}

TEST_F(TagEditorTest, ItemTagsAndTheirLimit)
{
    QString all;
    // Makes <%itemdata1%> to <%itemdata9%>. arg() fills in only the %1, since no digit follows the
    // other percent signs.
    for (int i = 1; i <= 9; ++i)
        all += QStringLiteral("<%itemdata%1%>").arg(i);
    edit(1, all, [&](QWidget *window) {
        clickChild(window, "TB2");
        // With nine tags present a tenth is refused: the text stays as it was and one box appears.
        EXPECT_EQ(memo(window)->toPlainText(), all);
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("不能插入更多参数标记"));
        clickChild(window, "btn_cancel");
    });
    // Mode 2: "参数1" and its drop-down.
    const auto result = edit(2, QString(), [](QWidget *window) {
        auto *tb5 = child<QToolButton>(window, "TB5");
        EXPECT_EQ(tb5->text(), QStringLiteral("参数1"));
        EXPECT_EQ(tb5->toolTip(), QStringLiteral("插入参数标记<%itemdataX%>"));
        // The button itself inserts number 1, the menu entry the number chosen. Going from 1
        // straight to 5 shows that mode 2 does not ask for consecutive numbers.
        click(tb5);
        QAction *five = window->findChild<QAction *>(QStringLiteral("itemdata5"));
        ASSERT_NE(five, nullptr);
        EXPECT_EQ(five->text(), QStringLiteral("参数5"));
        five->trigger();
        clickChild(window, "btn_ok");
    });
    EXPECT_EQ(result, QStringLiteral("<%itemdata1%><%itemdata5%>"));
}

TEST_F(TagEditorTest, TagsAskedForInTheInputDialog)
{
    const struct
    {
        const char *button;
        // The input dialog's mode, not the editor's: TB7 opens the dialog in mode 2 from an editor
        // in mode 1.
        int mode;
        const char *prompt;
        bool help;
        // Fills in the dialog before its OK. The empty one for TBrndpos accepts the dialog's
        // preset, which yields <%p=1%>.
        std::function<void(QWidget *)> fill;
        const char *inserted;
    } cases[] = {
        {"TB7", 2, "请按格式填写随机选取范围：", true,
         [](QWidget *dialog) {
             QTest::keyClicks(child<QPlainTextEdit>(dialog, "msgmult"), QStringLiteral("1-99"));
         },
         "<%r=1-99%>"},
        {"TBtime", 5, "请设置时间格式：", true, [](QWidget *dialog) { clickChild(dialog, "tbnormal"); },
         "<[time=y-mm-dd hh:ii:ss]>"},
        {"TBrndpos", 6, "请设置定位次数范围：", true, [](QWidget *) {}, "<%p=1%>"},
        {"TBrndstr", 8, "请设置随机字符串：", true, [](QWidget *dialog) { clickChild(dialog, "btnlower"); },
         "<%rs=8-8,abcdefghijklmnopqrstuvwxyz%>"},
    };
    for (const auto &c : cases) {
        // Mode 1 does not show TBrndstr, so that case runs in mode 2. The std::string makes this a
        // comparison of contents; two char pointers would be compared by address.
        const auto result =
            edit(c.button == std::string("TBrndstr") ? 2 : 1, QStringLiteral("a"), [&](QWidget *window) {
                toEnd(memo(window));
                // Must be armed before the button is clicked, because the click does not return
                // until the dialog has closed.
                ModalAnswer input([&](QWidget *dialog) {
                    EXPECT_EQ(TInputDlg::dlgModal(), c.mode) << c.button;
                    EXPECT_EQ(child<QLabel>(dialog, "ltip")->text(), QString::fromUtf8(c.prompt));
                    EXPECT_EQ(child<QToolButton>(dialog, "btn_help")->isVisible(), c.help);
                    c.fill(dialog);
                    clickChild(dialog, "Btn_ok");
                });
                clickChild(window, c.button);
                // Had no dialog opened, the expectations in its callback would not have run and
                // could not have failed; this catches that.
                EXPECT_TRUE(input.answered());
                clickChild(window, "btn_ok");
            });
        EXPECT_EQ(result, QStringLiteral("a") + QString::fromUtf8(c.inserted)) << c.button;
    }
}

TEST_F(TagEditorTest, CountersInTheListMode)
{
    const auto result = edit(3, QString(), [](QWidget *window) {
        QPlainTextEdit *text = memo(window);
        QTest::keyClicks(text, QStringLiteral("https://a/list_")); // replaces the selected "http://"
        ModalAnswer step([](QWidget *dialog) {
            EXPECT_FALSE(child<QToolButton>(dialog, "btn_help")->isVisible()) << "no help for counters";
            retype(child<QLineEdit>(dialog, "Estart"), QStringLiteral("1"));
            retype(child<QLineEdit>(dialog, "Eend"), QStringLiteral("3"));
            clickChild(dialog, "Btn_ok");
        });
        clickChild(window, "TB8");
        QTest::keyClicks(text, QStringLiteral("_"));
        ModalAnswer loop([](QWidget *dialog) {
            retype(child<QLineEdit>(dialog, "Estart"), QStringLiteral("1"));
            retype(child<QLineEdit>(dialog, "Eend"), QStringLiteral("2"));
            clickChild(dialog, "Btn_ok");
        });
        // The step counter is the outer loop and the sub-loop the inner one: 3 values times 2 make
        // six preview lines, the last number changing fastest.
        clickChild(window, "TB9");
        // The preview follows after a pause in typing.
        QTRY_COMPARE(child<QPlainTextEdit>(window, "precontent")->toPlainText(),
                     QStringLiteral("https://a/list_1_1\nhttps://a/list_1_2\nhttps://a/list_2_1\n"
                                    "https://a/list_2_2\nhttps://a/list_3_1\nhttps://a/list_3_2"));
        // A second sub-loop is refused before the dialog opens.
        clickChild(window, "TB9");
        clickChild(window, "btn_ok");
    });
    EXPECT_EQ(result, QStringLiteral("https://a/list_<%s=noloop,1,3,1,1%>_<%l=loop,1,2,1,1%>"));
    // A single box: both counters went in without complaint, and only the second click on TB9 was
    // refused.
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("此标记已存在，不能重复插入"));
}

TEST_F(TagEditorTest, WholeTextTagsAndTheSecondRandomPosition)
{
    const auto notEqual = edit(1, QStringLiteral("typed text"), [](QWidget *window) {
        ModalAnswer input([](QWidget *dialog) {
            QTest::keyClicks(child<QPlainTextEdit>(dialog, "msgmult"), QStringLiteral("1-99,abc"));
            clickChild(dialog, "Btn_ok");
        });
        // Nothing is selected, yet the tag takes the place of the whole "typed text"; TBnull does
        // the same below.
        clickChild(window, "TBnoeq");
        clickChild(window, "btn_ok");
    });
    EXPECT_EQ(notEqual, QStringLiteral("<%eq!=1-99,abc%>"));
    EXPECT_EQ(edit(1, QStringLiteral("x"),
                   [](QWidget *window) {
                       clickChild(window, "TBnull");
                       clickChild(window, "btn_ok");
                   }),
              QStringLiteral("<%null%>"));
    // The second random position is refused after the dialog; cancelling the dialog inserts nothing.
    const auto kept = edit(1, QStringLiteral("<%p=2%>"), [&](QWidget *window) {
        // The preset would insert <%p=1%>. It is refused although the text holds <%p=2%>, so the
        // kind of tag counts, not its number.
        ModalAnswer input([](QWidget *dialog) { clickChild(dialog, "Btn_ok"); });
        clickChild(window, "TBrndpos");
        EXPECT_EQ(prompts.boxes.size(), 1);
        ModalAnswer cancelled([](QWidget *dialog) {
            QTest::keyClicks(child<QPlainTextEdit>(dialog, "msgmult"), QStringLiteral("a-z"));
            clickChild(dialog, "Btn_cancel");
        });
        clickChild(window, "TB7");
        clickChild(window, "btn_ok");
    });
    EXPECT_EQ(kept, QStringLiteral("<%p=2%>"));
    // Still one box, so cancelling the TB7 dialog raised none.
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("此标记已存在，不能重复插入"));
}

TEST_F(TagEditorTest, OkChecksTheModesTextAndSelectsTheFault)
{
    // Mode 1: refused with the span selected; mended, accepted.
    const auto found = edit(1, QStringLiteral("前\r\n<%var%><%var%>后"), [&](QWidget *window) {
        clickChild(window, "btn_ok");
        ASSERT_TRUE(window->isVisible());
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("标记使用错误，请修改"));
        EXPECT_EQ(memo(window)->textCursor().selectedText(), QStringLiteral("<%var%><%var%>"));
        // The faulty span is still selected, so typing overwrites both tags with one and the next
        // OK goes through.
        QTest::keyClicks(memo(window), QStringLiteral("<%var%>"));
        clickChild(window, "btn_ok");
    });
    // QPlainTextEdit hands out line breaks as \n, so the \r\n here shows that the editor restores
    // them in its result.
    EXPECT_EQ(found, QStringLiteral("前\r\n<%var%>后"));
    // Mode 2 is not checked.
    EXPECT_EQ(
        edit(2, QStringLiteral("<%var%><%var%>"), [](QWidget *window) { clickChild(window, "btn_ok"); }),
        QStringLiteral("<%var%><%var%>"));
    // Mode 3: the check's own message after "标记使用错误".
    edit(3, QString(), [&](QWidget *window) {
        QTest::keyClicks(memo(window), QStringLiteral("h/<%l=loop,1,2,1,1%>/<%l=loop,1,2,1,1%>"));
        clickChild(window, "btn_ok");
        EXPECT_TRUE(window->isVisible());
        // The box from the mode 1 part is still recorded, so this one is read from the end of the
        // list.
        EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("标记使用错误，不能重复使用子循环"));
        EXPECT_EQ(memo(window)->textCursor().selectedText(), QStringLiteral("<%l=loop,1,2,1,1%>"));
        clickChild(window, "btn_cancel");
    });
}

TEST_F(TagEditorTest, CancelReturnsNothingAndTheWindowIsFreedAfterItsExec)
{
    // A QPointer turns null when its object is deleted, so it can tell a hidden window from a
    // freed one.
    QPointer<Tfrm_editor> shown;
    EXPECT_EQ(edit(2, QStringLiteral("a"),
                   [&](QWidget *window) {
                       shown = qobject_cast<Tfrm_editor *>(window);
                       EXPECT_EQ(Tfrm_editor::current(), shown);
                       toEnd(memo(window));
                       QTest::keyClicks(memo(window), QStringLiteral("bc"));
                       clickChild(window, "btn_ok");
                       // OK hides the window at once, but the object lives on until its deferred
                       // deletion is delivered further down.
                       EXPECT_FALSE(window->isVisible());
                   }),
              QStringLiteral("abc"));
    EXPECT_EQ(Tfrm_editor::current(), nullptr);
    ASSERT_FALSE(shown.isNull()) << "not deleted inside its own exec()";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());

    // A leftover result must not come back from a cancelled editor. EXPECT_FALSE asks for an
    // optional without a value; even an empty string would fail it.
    EditorResultText = QStringLiteral("stale");
    EXPECT_FALSE(edit(1, QStringLiteral("a"), [](QWidget *window) {
        QTest::keyClicks(memo(window), QStringLiteral("changed"));
        clickChild(window, "btn_cancel");
    }));
}

TEST_F(TagEditorTest, HugeTextsAndPreviewsKeepTheEditorResponsive)
{
    edit(3, QString(), [](QWidget *window) {
        QPlainTextEdit *text = memo(window);
        auto *preview = child<QPlainTextEdit>(window, "precontent");
        // Fifty values of a hundred thousand characters: shown cut.
        text->setPlainText(QStringLiteral("<%s=noloop,1,100,1,1%>-<%rs=100000-100000,abc%>"));
        QTRY_VERIFY(preview->toPlainText().endsWith(PreviewCutMark));
        // The cut may overshoot the total limit, but by no more than one line's limit.
        EXPECT_LE(preview->toPlainText().size(), PreviewTotalLimit + PreviewLineLimit);
        // Ten megabytes pasted: the memo takes it, the preview leaves it out.
        text->selectAll();
        // Nine characters times 111 plus the line break make lines of 1000, and 10000 of them ten
        // million characters. They replace the selected text and leave the caret at the end, where
        // the keys below are typed.
        text->insertPlainText(QString(QStringLiteral("http://a/").repeated(111) + u'\n').repeated(10000));
        QTRY_COMPARE(preview->toPlainText(), PreviewTooLarge);
        // Typing goes on.
        QTest::keyClicks(text, QStringLiteral("xyz"));
        EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("xyz")));
        clickChild(window, "btn_cancel");
    });
}
