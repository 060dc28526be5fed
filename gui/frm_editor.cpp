/*
 * Lets the user compose a rule text in a modal window whose toolbar inserts tags, and hands the
 * text back to the caller. The constructor builds the buttons hidden; btn_init() must then pick a
 * mode, which reveals that mode's buttons and, for list addresses, a preview. Buttons insert a
 * fixed tag or go through askForTag(), which gets a value from the input dialog and wraps it with
 * MarkerText(). OK stores the text in EditorResultText and closes when TagEditorFault() finds
 * nothing; EditRuleText() runs the sequence and reads that global.
 */
#include "gui/frm_editor.h"

#include "engine/platform/prompts.h"
#include "engine/rules/valuetemplate.h"
#include "gui/dlg_inputmsg.h"
#include "gui/editorwindows.h"
#include "gui/tagediting.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Lives outside the window so that EditRuleText() can still read it once the window has been
// handed to deleteLater(). It counts only when the dialog was accepted, as btn_okClick() also
// fills it for a text that fails the check.
QString EditorResultText;

namespace {
constexpr QSize InitialSize(620, 400);
constexpr int ListMemoHeight = 72;
// The preview follows the text once typing has paused this long.
constexpr int PreviewPauseMs = 150;
constexpr QRgb Maroon = qRgb(128, 0, 0);

// Kept for the whole program, not per window: btn_init() sets it and btn_okClick() picks the tag
// rules by it. An unknown mode leaves the previous value standing.
int s_mode = 0;

struct ModeLayout
{
    QStringList buttons;
    QString header;
};

// The button names must match those given to addButton() in buildToolbar(), because btn_init()
// looks them up in m_buttons and uses the action without a null check.
const QHash<int, ModeLayout> &modeLayouts()
{
    static const QHash<int, ModeLayout> layouts = {
        {1,
         {{"TB2", "TB3", "TB1", "TB4", "TB6", "TB7", "TBlist", "TBtime", "TBrndpos", "TBnoeq", "TBnull"},
          QStringLiteral("请在下栏输入将被替换的内容，点击工具栏按钮可以插入对应功能标记")}},
        {2,
         {{"TB5", "TB7", "TBlist", "TBtime", "TBrndstr"},
          QStringLiteral("请在下栏输入用于替换的新内容，点击工具栏按钮可以插入对应功能标记")}},
        {3,
         {{"TB8", "TB9", "TBtime", "TBrndstr"},
          QStringLiteral("请在下栏输入列表网址，选中网址的增减变量后点“步进”按钮设置自动步进参数")}},
    };
    return layouts;
}

// The list values of TBlist: action, caption, hint, the item name of the tag.
struct ListValue
{
    const char *name;
    const char16_t *caption;
    const char16_t *hint;
    // Becomes the value of a "data" tag through MarkerText(), so it is part of the inserted text,
    // unlike the caption, which is just shown in the menu.
    const char16_t *item;
};
const ListValue ListValues[] = {
    {"listlisturl", u"列表网址", u"文章网址所在的列表网址", u"列表网址"},
    {"listtitle", u"文章标题", u"在列表分析中获取的文章标题", u"列表标题"},
    {"listfileurl", u"文章网址", u"采集文章所使用的文章网址", u"列表文章网址"},
    {"listlitpic", u"缩略图", u"在列表分析中获取的缩略图信息", u"列表缩略图"},
    {"listpara1", u"附加信息1", u"在列表分析中获取的附加信息1", u"列表附加信息1"},
    {"listpara2", u"附加信息2", u"在列表分析中获取的附加信息2", u"列表附加信息2"},
    {"listpara3", u"附加信息3", u"在列表分析中获取的附加信息3", u"列表附加信息3"},
};

QString lines(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QStringLiteral("\n\n"));
}

} // namespace

// A tag whose value the input dialog asks for.
struct Tfrm_editor::TagAsk
{
    int mode;
    QString prompt;
    QString help;
    QString kind;
    bool wholeText = false; // the tag replaces the whole text instead of going in at the caret
};

Tfrm_editor::Tfrm_editor(QWidget *owner)
    : TagTextDialog(owner, {"Tfrm_editor", "bar_editor", "headp"}, InitialSize)
{
    buildToolbar();
    QPalette header = m_header->palette();
    header.setColor(QPalette::WindowText, QColor(Maroon));
    m_header->setPalette(header);

    panview = new QGroupBox(QStringLiteral("部分预览"), this);
    panview->setObjectName(QStringLiteral("panview"));
    precontent = new QPlainTextEdit(panview);
    precontent->setObjectName(QStringLiteral("precontent"));
    precontent->setReadOnly(true);
    precontent->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *previewLayout = new QVBoxLayout(panview);
    previewLayout->setContentsMargins(4, 4, 4, 4);
    previewLayout->addWidget(precontent);
    // Stays hidden until btn_init(3); schedulePreview() also takes this visibility as its sign
    // that a preview is wanted.
    panview->hide();
    addBelowMemo(panview, 1);

    m_previewTimer = new QTimer(this);
    // Starting a running timer begins its interval anew, so edits at 0, 100 and 200 ms lead to one
    // preview at about 350 ms.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(PreviewPauseMs);
    connect(m_previewTimer, &QTimer::timeout, this, &Tfrm_editor::showPreview);
    connect(content, &QPlainTextEdit::textChanged, this, &Tfrm_editor::schedulePreview);
}

Tfrm_editor::~Tfrm_editor() = default;

QAction *Tfrm_editor::addButton(const char *name, const QString &caption, const QString &tooltip)
{
    // Every button is hidden until a mode shows it.
    QAction *action = addToolButton(name, caption, tooltip);
    action->setVisible(false);
    m_buttons.insert(QString::fromLatin1(name), action);
    return action;
}

void Tfrm_editor::buildToolbar()
{
    const QString itemTooltip = QStringLiteral("插入参数标记<%itemdataX%>");
    // The lambdas handed to connect() outlive this function, so they capture the tag, and below
    // the whole TagAsk, by value.
    const auto inserting = [this](QAction *action, const QString &tag) {
        connect(action, &QAction::triggered, this, [this, tag] { insertAtCaret(tag); });
    };
    const auto asking = [this](QAction *action, const TagAsk &ask) {
        connect(action, &QAction::triggered, this, [this, ask] { askForTag(ask); });
    };

    connect(addButton("TB2", QStringLiteral("参数"), itemTooltip), &QAction::triggered, this,
            &Tfrm_editor::TB2Click);

    QAction *tb5 = addButton("TB5", QStringLiteral("参数1"), itemTooltip);
    // Clicking the button itself inserts number 1; the arrow beside it opens the menu with numbers
    // 2 to 9.
    inserting(tb5, QStringLiteral("<%itemdata1%>"));
    auto *items = new QMenu(this);
    for (int number = 2; number <= 9; ++number) {
        QAction *item = items->addAction(QStringLiteral("参数%1").arg(number));
        item->setObjectName(QStringLiteral("itemdata%1").arg(number));
        // arg() replaces just the "%1" in the middle, as the other percent signs have no digit
        // after them: 3 gives <%itemdata3%>.
        inserting(item, QStringLiteral("<%itemdata%1%>").arg(number));
    }
    tb5->setMenu(items);
    // The toolbar creates the button widget when the action is added, so the popup mode can be set
    // only after addButton().
    qobject_cast<QToolButton *>(m_toolbar->widgetForAction(tb5))->setPopupMode(QToolButton::MenuButtonPopup);

    inserting(addButton("TB3", QStringLiteral("换行"), QStringLiteral("插入换行标记<%crlf%>")),
              QStringLiteral("<%crlf%>"));
    inserting(addButton("TB1", QStringLiteral("变量"), QStringLiteral("插入变量标记<%var%>")),
              QStringLiteral("<%var%>"));
    inserting(addButton("TB4", QStringLiteral("空格"), QStringLiteral("插入空格标记<%blank%>")),
              QStringLiteral("<%blank%>"));
    inserting(addButton("TB6", QStringLiteral("分隔"), QStringLiteral("插入OV分隔标记#-0-#")),
              QStringLiteral("#-0-#"));
    asking(addButton("TB7", QStringLiteral("随机值"), RandomPickTooltip()),
           {2, QStringLiteral("请按格式填写随机选取范围："), TagHelp::randomPick(false),
            QStringLiteral("random")});
    asking(addButton("TB8", QStringLiteral("步进"),
                     QStringLiteral("格式：<%s=循环标志,起始编号,结束编号,步长,当前编号%>")),
           {3, QStringLiteral("请设置下列各栏："), QString(), QStringLiteral("step")});
    connect(addButton("TB9", QStringLiteral("子循环"),
                      QStringLiteral("格式：<%l=循环标志,起始编号,结束编号,步长,当前编号%>")),
            &QAction::triggered, this, &Tfrm_editor::TB9Click);

    QAction *list =
        addButton("TBlist", QStringLiteral("列表数据"), QStringLiteral("引用从列表获取的各个数据"));
    auto *listMenu = new QMenu(this);
    listMenu->setToolTipsVisible(true);
    for (const ListValue &value : ListValues) {
        QAction *item = listMenu->addAction(QString::fromUtf16(value.caption));
        item->setObjectName(QString::fromLatin1(value.name));
        item->setToolTip(QString::fromUtf16(value.hint));
        item->setStatusTip(QString::fromUtf16(value.hint));
        inserting(item, MarkerText(QString::fromUtf16(value.item), QStringLiteral("data")));
    }
    list->setMenu(listMenu);
    // The button has no tag of its own, so a click anywhere on it opens the menu.
    qobject_cast<QToolButton *>(m_toolbar->widgetForAction(list))->setPopupMode(QToolButton::InstantPopup);

    asking(addButton("TBtime", QStringLiteral("时间"),
                     lines({QStringLiteral("时间标记，插入系统当前时间"),
                            QStringLiteral("格式为：<[time=格式字符串]>")})),
           {5, QStringLiteral("请设置时间格式："), TagHelp::time(), QStringLiteral("time")});
    asking(
        addButton("TBrndpos", QStringLiteral("随机定位"),
                  lines({QStringLiteral("随机定位标记，通常用于向原文随机位置插入内容。"),
                         QStringLiteral("本标记可以独立使用，也可以插入规则使用。"),
                         QStringLiteral("标记格式：<%p=最小次数-最大次数%>、<%p=指定次数%>")})),
        {6, QStringLiteral("请设置定位次数范围："), TagHelp::randomPosition(), QStringLiteral("randompos")});
    // The closing true sets wholeText: this tag has to stand alone, so it replaces what the memo
    // holds instead of joining it.
    asking(addButton("TBnoeq", QStringLiteral("非等式"),
                     lines({QStringLiteral("非等标记，原文不等于指定取值之一时，将全部被替换为新值。"),
                            QStringLiteral("此标记只能独立使用，使用此标记的规则中不能含有其他字符或标记。"),
                            QStringLiteral("格式示例：<%eq!=1-99%>、<%eq!=a-z%>、<%eq!=abc,9527,中国%>")})),
           {2, QStringLiteral("请按格式填写："), TagHelp::notEqual(), QStringLiteral("noeq"), true});
    connect(
        addButton("TBnull", QStringLiteral("空值"),
                  lines({QStringLiteral("空值标记<%null%>"), QStringLiteral("当原文为空时，将赋予新值。"),
                         QStringLiteral("此标记只能独立使用，使用此标记的规则中不能含有其他字符或标记。")})),
        &QAction::triggered, this, [this] { replaceWholeText(QStringLiteral("<%null%>")); });
    asking(addButton("TBrndstr", QStringLiteral("随机字符串"), QStringLiteral("插入随机字符串")),
           {8, QStringLiteral("请设置随机字符串："), TagHelp::randomString(), QStringLiteral("rndstr")});

    // Kept from the rule language's action list; it inserts nothing.
    auto *varnoin = new QAction(QStringLiteral("不包含"), this);
    varnoin->setObjectName(QStringLiteral("varnoin"));
    varnoin->setToolTip(QStringLiteral("不包含指定字符串的变量"));
    addAction(varnoin);
}

Tfrm_editor *Tfrm_editor::current()
{
    return globalWindow<Tfrm_editor>();
}

int Tfrm_editor::editorMode()
{
    return s_mode;
}

// Must run before the window is shown, and once per window: buttons are switched on here but not
// off again, so a second mode would add its buttons to those of the first. An unknown flag changes
// nothing.
void Tfrm_editor::btn_init(int flag)
{
    const auto layout = modeLayouts().constFind(flag);
    if (layout == modeLayouts().constEnd())
        return;
    s_mode = flag;
    for (const QString &name : layout->buttons)
        m_buttons.value(name)->setVisible(true);
    m_header->setText(layout->header);
    const bool listAddress = flag == 3;
    // Comes before the memo is filled below: setPlainText() fires textChanged, and
    // schedulePreview() starts the timer only if the panel is already marked visible. That way the
    // initial address gets its preview too.
    panview->setVisible(listAddress);
    if (listAddress) {
        content->setFixedHeight(ListMemoHeight);
        content->setPlainText(QStringLiteral("http://"));
        // With the start text selected, typing or pasting a full address replaces it.
        content->selectAll();
    } else {
        // setFixedHeight() pins both the minimum and the maximum, so both are released to let the
        // memo grow with the window.
        content->setMinimumHeight(0);
        content->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// Cancelling the input dialog leaves the text untouched. The mode picks the dialog's page, while
// the kind picks the tag that MarkerText() builds, so two buttons can share a page: TB7 and TBnoeq
// both use mode 2.
void Tfrm_editor::askForTag(const TagAsk &ask)
{
    const std::optional<QString> value =
        AskInput(this, {.mode = ask.mode, .prompt = ask.prompt, .help = ask.help});
    if (!value)
        return;
    // The random position goes in once per text; that is known only now the dialog has been answered.
    if (ask.kind == u"randompos" && HoldsTagStart(content->toPlainText(), QStringLiteral("<%p="))) {
        prompts().information(QStringLiteral("此标记已存在，不能重复插入"));
        return;
    }
    const QString tag = MarkerText(*value, ask.kind);
    if (ask.wholeText)
        replaceWholeText(tag);
    else
        insertAtCaret(tag);
}

void Tfrm_editor::TB2Click()
{
    // The next number depends on the tags already in the text; an empty result means there is none
    // left to insert.
    const QString tag = NextItemDataTag(content->toPlainText());
    if (tag.isEmpty()) {
        prompts().information(QStringLiteral("不能插入更多参数标记"));
        return;
    }
    insertAtCaret(tag);
}

void Tfrm_editor::TB9Click()
{
    // Tested before the dialog opens, so the user does not fill in a counter that would then be
    // refused.
    if (HoldsTagStart(content->toPlainText(), QStringLiteral("<%l="))) {
        prompts().information(QStringLiteral("此标记已存在，不能重复插入"));
        return;
    }
    askForTag({4, QStringLiteral("请设置下列各栏："), QString(), QStringLiteral("steploop")});
}

void Tfrm_editor::schedulePreview()
{
    // Only the list address mode shows the preview; a pause in typing brings it up to date.
    if (panview->isVisibleTo(this))
        m_previewTimer->start();
}

void Tfrm_editor::showPreview()
{
    precontent->setPlainText(ValuePreview(text()));
}

void Tfrm_editor::btn_okClick()
{
    EditorResultText = text();
    // Checks the memo's plain text, not text(), so that the fault's start and length fit the
    // cursor positions showTagFault() selects. On a fault the window stays open, and the next OK
    // stores the text afresh.
    if (const std::optional<TagFault> fault = TagEditorFault(s_mode, content->toPlainText())) {
        showTagFault(content, *fault);
        return;
    }
    accept();
}

// Returns nullopt when the dialog was not accepted, which callers can tell apart from an accepted
// empty text.
std::optional<QString> EditRuleText(QWidget *owner, int mode, const QString &text)
{
    EditorResultText.clear();
    const int result = execModalWindow(globalWindow<Tfrm_editor>(), owner, [&](Tfrm_editor &window) {
        window.btn_init(mode);
        // Mode 3 ignores the caller's text and keeps the address start that btn_init() has just
        // put in; setting the text here would overwrite it.
        if (mode != 3)
            window.setText(text);
    });
    if (result != QDialog::Accepted)
        return std::nullopt;
    return EditorResultText;
}
