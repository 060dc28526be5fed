/*
 * Edits one publishing parameter's value in a modal window and hands the text back through the
 * global PostEditorResultText. Each toolbar button asks for the inside of one tag, and the
 * finished marker goes in at the caret. OK stores the text first and closes only if the tag check
 * finds no fault. EditParameterValue() wraps the whole sequence and reads the global afterwards,
 * when the window itself no longer exists.
 */
#include "windows/rulepost/win_posteditor.h"

#include "engine/rules/valuetemplate.h"
#include "gui/dlg_inputmsg.h"
#include "gui/editorwindows.h"
#include "gui/tagediting.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

QString PostEditorResultText;

namespace {
constexpr QSize ClientSize(544, 362);

} // namespace

Tfrm_posteditor::Tfrm_posteditor(QWidget *owner)
    : TagTextDialog(owner, {"Tfrm_posteditor", "toolbar", "header"}, ClientSize)
{
    // Passing this as the connection's context ties each click handler to the window's lifetime,
    // which matters because the handlers capture the window.
    const auto button = [this](const char *name, const QString &caption, const QString &hint,
                               std::function<void()> click) {
        connect(addToolButton(name, caption, hint), &QAction::triggered, this, std::move(click));
    };
    button("TB1", QStringLiteral("数据项"),
           QStringList{QStringLiteral("引用采集规则中的数据项。"), QStringLiteral("格式为：<[数据项名称]>"),
                       QStringLiteral("注：数据项名称不是用于发布的参数名")}
               .join(QStringLiteral("\n\n")),
           [this] {
               askForTag(1, QStringLiteral("请填写采集规则数据项名称："), TagHelp::itemReference(),
                         QStringLiteral("data"));
           });
    button("TB2", QStringLiteral("随机值"), RandomPickTooltip(), [this] {
        askForTag(2, QStringLiteral("请按格式填写随机选取范围："), TagHelp::randomPick(true),
                  QStringLiteral("random"));
    });
    button("BtnDateView", QStringLiteral("时间"),
           QStringLiteral("时间标记，插入系统当前时间\n格式为：<[time=格式字符串]>"), [this] {
               askForTag(5, QStringLiteral("请设置时间格式："), TagHelp::time(), QStringLiteral("time"));
           });
    button("btnrndstr", QStringLiteral("随机字符串"), QStringLiteral("字符串标记，插入随机字符串"), [this] {
        askForTag(8, QStringLiteral("请设置随机字符串："), TagHelp::randomString(), QStringLiteral("rndstr"));
    });

    // The header on the info colour, as hints are shown.
    m_header->setText(QStringLiteral("请在下栏输入参数的值，点击工具栏按钮可插入对应功能标记"));
    // A label does not paint its background by itself; without this the Window colour set below
    // would not show.
    m_header->setAutoFillBackground(true);
    m_header->setMargin(4);
    QPalette info = m_header->palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    m_header->setPalette(info);
}

Tfrm_posteditor::~Tfrm_posteditor() = default;

Tfrm_posteditor *Tfrm_posteditor::current()
{
    return globalWindow<Tfrm_posteditor>();
}

void Tfrm_posteditor::askForTag(int mode, const QString &prompt, const QString &help, const QString &kind)
{
    // Cancelling gives nullopt and leaves the memo untouched, whereas an accepted empty input
    // still goes through MarkerText().
    const std::optional<QString> value = AskInput(this, {.mode = mode, .prompt = prompt, .help = help});
    if (value)
        insertAtCaret(MarkerText(*value, kind));
}

void Tfrm_posteditor::btn_okClick()
{
    // Written before the check, so a refused text stands here too; the dialog result, not a filled
    // global, tells whether it was accepted.
    PostEditorResultText = text();
    // Positions count in the memo's own text (LF line breaks).
    if (const std::optional<TagFault> fault = ParameterValueFault(content->toPlainText())) {
        // Returning without accept() keeps the window open, so the user can correct the tag and
        // confirm again.
        showTagFault(content, *fault);
        return;
    }
    accept();
}

std::optional<QString> EditParameterValue(QWidget *owner, const QString &text)
{
    PostEditorResultText.clear();
    const int result = execModalWindow(globalWindow<Tfrm_posteditor>(), owner,
                                       [&](Tfrm_posteditor &window) { window.setText(text); });
    // Cancelled and emptied differ: an accepted empty text comes back as an engaged optional
    // holding "", which lets the user clear a cell.
    if (result != QDialog::Accepted)
        return std::nullopt;
    return PostEditorResultText;
}
