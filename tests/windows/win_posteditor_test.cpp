// The parameter editor on the offscreen platform: its buttons through the input dialog, its check at "确定".
#include "gui/dlg_inputmsg.h"
#include "gui/frm_help.h"
#include "gui/tagediting.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/recording.h"
#include "windows/rulepost/win_posteditor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
QPlainTextEdit *memo(QWidget *window)
{
    return child<QPlainTextEdit>(window, "content");
}

// The editor and the input dialog are both modal, so the tests hand their steps over as functions
// that run while the opening call is still waiting.
class ParameterEditorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The help window opened from the input dialog can still be there after the editor has
        // gone. It is closed first so that a deletion this posts is carried out by the next line.
        // The result text is a global and is emptied so that nothing carries over into the next
        // test.
        CloseHelp();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PostEditorResultText.clear();
    }

    // Returns what the editor returns: the text after btn_ok, no value after btn_cancel. The
    // answer object must exist before the call, and the function passed in has to end the window
    // with one of the two buttons.
    std::optional<QString> edit(const QString &text, const std::function<void(QWidget *)> &answer)
    {
        ModalAnswer modal(answer);
        return EditParameterValue(nullptr, text);
    }

    RecordingPrompts prompts;
};
} // namespace

TEST_F(ParameterEditorTest, ShowsItsButtonsHeaderAndValue)
{
    edit(QStringLiteral("第一行\r\n第二行"), [](QWidget *window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("编辑窗"));
        EXPECT_EQ(window->size(), QSize(544, 362));
        const struct
        {
            const char *name;
            const char *caption;
            // Just the beginning of the tooltip is compared, so the text after it may change
            // freely.
            const char *hintStart;
        } buttons[] = {
            {"TB1", "数据项", "引用采集规则中的数据项。\n\n格式为：<[数据项名称]>\n\n注："},
            {"TB2", "随机值", "随机值标记，用于从指定范围获得随机值。\n\n数字范围取值格式示例：<%r=1-99%>"},
            {"BtnDateView", "时间", "时间标记，插入系统当前时间\n格式为：<[time=格式字符串]>"},
            {"btnrndstr", "随机字符串", "字符串标记，插入随机字符串"},
        };
        for (const auto &b : buttons) {
            auto *button = child<QToolButton>(window, b.name);
            EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
            EXPECT_TRUE(button->toolTip().startsWith(QString::fromUtf8(b.hintStart))) << b.name;
        }
        EXPECT_EQ(child<QLabel>(window, "header")->text(),
                  QStringLiteral("请在下栏输入参数的值，点击工具栏按钮可插入对应功能标记"));
        // The value came in with CR LF; inside the memo a line ends in LF alone.
        EXPECT_EQ(memo(window)->toPlainText(), QStringLiteral("第一行\n第二行"));
        EXPECT_EQ(QApplication::focusWidget(), memo(window));
        clickChild(window, "btn_cancel");
    });
}

TEST_F(ParameterEditorTest, EachButtonAsksTheInputDialogAndInsertsItsTag)
{
    // Each row follows one button through: the mode and prompt its dialog must show, the help text
    // behind it, the input to make, and the tag that must arrive in the editor. The name 标题 is
    // typed with a space on either side and inserted without them, as <[标题]>.
    const struct
    {
        const char *button;
        int mode;
        const char *prompt;
        QString help;
        std::function<void(QWidget *)> fill;
        const char *inserted;
    } cases[] = {
        {"TB1", 1, "请填写采集规则数据项名称：", TagHelp::itemReference(),
         [](QWidget *dialog) { typeText(child<QLineEdit>(dialog, "msg"), QStringLiteral(" 标题 ")); },
         "<[标题]>"},
        {"TB2", 2, "请按格式填写随机选取范围：", TagHelp::randomPick(true),
         [](QWidget *dialog) {
             QTest::keyClicks(child<QPlainTextEdit>(dialog, "msgmult"), QStringLiteral("a-z"));
         },
         "<%r=a-z%>"},
        {"BtnDateView", 5, "请设置时间格式：", TagHelp::time(),
         [](QWidget *dialog) {
             // The three steps build the format piece by piece: the year button gives y, the slash
             // is typed, the month button gives m. Each piece has to leave the cursor behind it,
             // or the order would not be y/m.
             clickChild(dialog, "tbyear");
             QTest::keyClicks(child<QPlainTextEdit>(dialog, "msgtime"), QStringLiteral("/"));
             clickChild(dialog, "tbmonth");
         },
         "<[time=y/m]>"},
        {"btnrndstr", 8, "请设置随机字符串：", TagHelp::randomString(),
         [](QWidget *dialog) {
             clickChild(dialog, "btnupper");
             // Each \b is sent as Backspace, so the two characters at the end of the field make
             // way for 16. The 8 in the expected tag is not typed here; it is the lower length the
             // dialog starts with.
             QTest::keyClicks(child<QLineEdit>(dialog, "itemws_elen"), QStringLiteral("\b\b16"));
         },
         "<%rs=8-16,ABCDEFGHIJKLMNOPQRSTUVWXYZ%>"},
    };
    for (const auto &c : cases) {
        const auto result = edit(QStringLiteral("v="), [&](QWidget *window) {
            // Puts the cursor behind "v=", where the tag is expected.
            QTest::keyClick(memo(window), Qt::Key_End, Qt::ControlModifier);
            // Nested in the editor's own answer and set up before the button is clicked, as that
            // click does not return until the input dialog has closed.
            ModalAnswer input([&](QWidget *dialog) {
                EXPECT_EQ(TInputDlg::dlgModal(), c.mode) << c.button;
                EXPECT_EQ(child<QLabel>(dialog, "ltip")->text(), QString::fromUtf8(c.prompt));
                clickChild(dialog, "btn_help");
                // The help window shows LF line ends, so the expected text is converted. replace()
                // changes its string in place, hence the copy of the constant table entry.
                EXPECT_EQ(TFrm_help::current()->text(),
                          QString(c.help).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
                    << c.button;
                c.fill(dialog);
                clickChild(dialog, "Btn_ok");
            });
            clickChild(window, c.button);
            clickChild(window, "btn_ok");
        });
        // An optional without a value equals no string, so a cancelled editor would fail here too.
        EXPECT_EQ(result, QStringLiteral("v=") + QString::fromUtf8(c.inserted)) << c.button;
    }
}

TEST_F(ParameterEditorTest, OkAcceptsOnlyWellFormedTags)
{
    // An unclosed tag is refused with the broken part selected; mended, the value goes back in CR LF lines.
    const auto mended = edit(QStringLiteral("a\r\nb<%r=1-9"), [&](QWidget *window) {
        clickChild(window, "btn_ok");
        ASSERT_TRUE(window->isVisible());
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("标记使用错误，请修改"));
        EXPECT_EQ(memo(window)->textCursor().selectedText(), QStringLiteral("<%r=1-9"));
        // Moving to the end also drops the selection. Without this the typed %> would overwrite
        // the selected tag instead of closing it.
        QTest::keyClick(memo(window), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo(window), QStringLiteral("%>"));
        clickChild(window, "btn_ok");
    });
    // Line ends are turned back on the way out: LF in the memo, CR LF in the result.
    EXPECT_EQ(mended, QStringLiteral("a\r\nb<%r=1-9%>"));
    // An empty text confirmed with btn_ok is a value, namely an empty string, and differs from the
    // missing value that cancelling gives.
    EXPECT_EQ(edit(QString(), [](QWidget *window) { clickChild(window, "btn_ok"); }), QString());
    // Brackets crossing: refused.
    edit(QStringLiteral("<[标题<%r=1%>"), [&](QWidget *window) {
        clickChild(window, "btn_ok");
        EXPECT_TRUE(window->isVisible());
        // The selection runs from the open <[ up to and including the <% that starts before any ]>
        // has come: six characters, not the rest of the text.
        EXPECT_EQ(memo(window)->textCursor().selectedText(), QStringLiteral("<[标题<%"));
        clickChild(window, "btn_cancel");
    });
}

TEST_F(ParameterEditorTest, CancellingLeavesTheCallersValue)
{
    // Cancelling the input dialog inserts nothing; cancelling the editor returns nothing.
    const auto result = edit(QStringLiteral("原值"), [](QWidget *window) {
        ModalAnswer input([](QWidget *dialog) {
            typeText(child<QLineEdit>(dialog, "msg"), QStringLiteral("标题"));
            clickChild(dialog, "Btn_cancel");
        });
        clickChild(window, "TB1");
        // The name had been typed into the dialog, yet none of it may reach the memo.
        EXPECT_EQ(memo(window)->toPlainText(), QStringLiteral("原值"));
        // Gives the editor a change to discard, so that cancelling is tested on a text that
        // differs from the one passed in.
        typeText(memo(window), QStringLiteral("改"));
        clickChild(window, "btn_cancel");
    });
    // Tests for the missing value, which a caller can tell from a text that was edited down to
    // nothing.
    EXPECT_FALSE(result);
    EXPECT_EQ(Tfrm_posteditor::current(), nullptr);
}
