/*
 * Asks the user for one piece of input through a single dialog whose mode number decides which
 * page is shown. AskInput() hands over the prompt, mask, list and mode; showing the dialog then
 * picks the page, size and focus, and OK gathers the fields and has InputDialogResult() turn them
 * into one text for that mode. The mode and the result text are shared by the whole program and
 * not held per dialog, so the mode has to be set before the dialog is shown, and the result read
 * before the next question.
 */
#include "gui/dlg_inputmsg.h"

#include "gui/editorwindows.h"
#include "gui/exitchecks.h"
#include "gui/frm_help.h"
#include "gui/widenumberedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

// The text of the last confirmed input. AskInput() clears it before asking and reject() clears it
// on cancel, so an empty text alone does not tell a cancelled dialog from an empty answer.
QString DialogResultText;

namespace {
constexpr int ClientWidth = 260;
constexpr int MessageLength = 50;
// Room for 9223372036854775807, the largest signed 64-bit number, which has 19 digits; a minus
// sign takes one of the places. 9999999999999999999 fits as well, so the length does not replace
// the integer check.
constexpr int CounterLength = 19;
constexpr int ListItemHeight = 18;
// The captions of the format and quick buttons.
constexpr QRgb ButtonBlue = qRgb(5, 50, 228);

// Outlives each use of the dialog: a show without a new setDlgmodal() repeats the last mode.
int s_mode = 1;

struct PageOfMode
{
    // Height of the whole dialog in pixels, not of the page alone.
    int height;
    int page; // index in pageinput
};

// The values are indexes into pageinput, so their order has to match the order in which
// buildPages() adds the pages.
enum Page
{
    PageMsg,
    PageMult,
    PageStep,
    PageTime,
    PageRange,
    PageList,
    PageRandomString
};

// Modes 3 and 4 share the step page and differ only in how FormShow() sets the loop box. A number
// without a case of its own, 1 included, gets the single-line page.
PageOfMode pageOfMode(int mode)
{
    switch (mode) {
    case 2:
        return {274, PageMult};
    case 3:
    case 4:
        return {160, PageStep};
    case 5:
        return {274, PageTime};
    case 6:
        return {134, PageRange};
    case 7:
        return {274, PageList};
    case 8:
        return {274, PageRandomString};
    default:
        return {134, PageMsg};
    }
}

// A button that puts its text at the cursor of a memo.
struct InsertButton
{
    // Becomes the button's object name; null marks an unused place in TimeButtons, which
    // buildTimePage() skips.
    const char *name;
    const char16_t *caption;
    const char16_t *token; // the text it inserts
    const char16_t *hint;
};

// The time formatter's codes, by row: Chinese numbers, digits, others.
const InsertButton TimeButtons[3][7] = {
    {{"tbyear_zh", u"年", u"Y",
      u"中文年份代码格式\nY、YYYY：4位中文数字，如 “一九九八”、“二零一三”\nYY：2位中文数字，如 "
      u"“九七”、“一二”"},
     {"tbmonth_zh", u"月", u"M", u"中文月份代码格式\nM：中文数字，如 “一”、“十一”"},
     {"tbday_zh", u"日", u"D", u"中文日期代码格式\nD：中文数字，如 “一”、“十一”、“三十一”"},
     {"tbhour_zh", u"时", u"H", u"中文小时代码格式\nH：24小时制中文数字，如 “零”、“十一”、“二十三”"},
     {"tbminute_zh", u"分", u"I", u"中文分钟代码格式\nI：中文数字，如 “零”、“十一”、“五十九”"},
     {"tbsecond_zh", u"秒", u"S", u"中文秒钟代码格式\nS：中文数字，如 “零”、“十一”、“五十九”"},
     {"tbweek_zh", u"星期", u"W", u"中文星期代码格式\nW：中文星期几，如 “星期一”、“星期日”"}},
    {{"tbyear", u"年", u"y",
      u"数字年份代码格式\ny、yyyy：4位数字，如 “1998”、“2013”\nyy：2位数字，如 “98”、“12”"},
     {"tbmonth", u"月", u"m", u"数字月份代码格式\nm：数字不补0，如 “1”、“12”\nmm：数字补0，如 “01”、“09”"},
     {"tbday", u"日", u"d",
      u"数字日期代码格式\nd：数字不补0，如 “1”、“13”、“31”\ndd：数字补0，如 “01”、“09”、“31”"},
     {"tbhour", u"时", u"h",
      u"数字小时代码格式\nh：24小时制数字不补0，如 “0”、“5”、“23”\nhh：24小时制数字补0，如 “00”、“05”、“23”"},
     {"tbminute", u"分", u"i",
      u"数字分钟代码格式\ni：数字不补0，如 “0”、“9”、“59”\nii：数字补0，如 “01”、“09”、“59”"},
     {"tbsecond", u"秒", u"s",
      u"数字秒钟代码格式\ns：数字不补0，如 “1”、“12”、“59”\nss：数字补0，如 “01”、“09”、“59”"},
     {"tbweek", u"星期", u"w", u"英文星期代码格式\nw：英文星期几，如 “Monday”、“Friday”、“Sunday”"}},
    {{"tbunix", u"时间戳", u"u", u"unix时间戳代码格式\nu：本地系统时间的时间戳"},
     {"tbnormal", u"标准时间", u"y-mm-dd hh:ii:ss", u"标准时间格式代码：y-mm-dd hh:ii:ss"},
     {"tbnormal_zh", u"标准中文日期", u"Y年M月D日", u"标准中文日期格式代码：Y年M月D日"},
     {},
     {},
     {},
     {}}};

// Runs parallel to the first index of TimeButtons.
const char16_t *const TimeRows[3] = {u"中文：", u"数字：", u"其它："};

// Mode 1's mask shows "*" for every character, whatever the style draws otherwise.
class StarMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The hint's value is the character code itself; other hints go on to the wrapped style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Keeps the width the base class works out and replaces only the height, so rows are equally high
// whatever the font.
class FixedHeightItems : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ListItemHeight};
    }
};

void addInsertButton(const InsertButton &each, QPlainTextEdit *memo, QHBoxLayout *row, QWidget *page)
{
    auto *button = new QToolButton(page);
    button->setObjectName(QString::fromLatin1(each.name));
    button->setText(QString::fromUtf16(each.caption));
    button->setToolTip(QString::fromUtf16(each.hint));
    // A click must not take the focus from the memo, so the user can go on typing after the
    // inserted text.
    button->setFocusPolicy(Qt::NoFocus);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QColor(ButtonBlue));
    button->setPalette(palette);
    // The lambda gets its own copy of the text, since the entry may be gone by the time of a
    // click: the quick buttons come from a local array. With memo as the context object the
    // connection ends when the memo does. insertPlainText() replaces a selection if there is one.
    const QString text = QString::fromUtf16(each.token);
    QObject::connect(button, &QToolButton::clicked, memo, [memo, text] { memo->insertPlainText(text); });
    row->addWidget(button);
}

QPlainTextEdit *memo(const char *name, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // An always visible bar keeps the width for the text constant, so lines do not wrap anew once
    // the text outgrows the memo.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

// Made without a parent; the page gets its owner when buildPages() adds it to pageinput.
QWidget *page(const char *name)
{
    auto *widget = new QWidget;
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

TInputDlg::TInputDlg(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TInputDlg"));
    setWindowTitle(QStringLiteral("输入窗"));
    applyDataFont(this);
    // Has to exist before buildPages(), where the step page registers its two counter fields.
    m_exitChecks = new ExitChecks(this);

    auto *layout = new QVBoxLayout(this);
    // Keeps the layout from imposing a minimum size of its own; FormShow() alone sets the size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);

    auto *top = new QHBoxLayout;
    ltip = new QLabel(QStringLiteral("请填写："), this);
    ltip->setObjectName(QStringLiteral("ltip"));
    btn_help = new QToolButton(this);
    btn_help->setObjectName(QStringLiteral("btn_help"));
    btn_help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    btn_help->setAutoRaise(true);
    // Clicking for help leaves the focus in the field being filled in.
    btn_help->setFocusPolicy(Qt::NoFocus);
    btn_help->setIconSize(QSize(16, 16));
    top->addWidget(ltip, 1);
    top->addWidget(btn_help);
    layout->addLayout(top);

    pageinput = new QStackedWidget(this);
    pageinput->setObjectName(QStringLiteral("pageinput"));
    buildPages();
    layout->addWidget(pageinput, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Btn_cancel = new QPushButton(QStringLiteral("取消"), this);
    Btn_cancel->setObjectName(QStringLiteral("Btn_cancel"));
    Btn_ok = new QPushButton(QStringLiteral("确定"), this);
    Btn_ok->setObjectName(QStringLiteral("Btn_ok"));
    // Enter in a single-line field presses this button without moving the focus, which is why
    // Btn_okClick() runs the counter checks itself.
    Btn_ok->setDefault(true);
    bottom->addWidget(Btn_cancel);
    bottom->addWidget(Btn_ok);
    layout->addLayout(bottom);

    connect(Btn_ok, &QPushButton::clicked, this, &TInputDlg::Btn_okClick);
    // Escape and the close box of a QDialog also end in reject(), so each of these ways out clears
    // the result text.
    connect(Btn_cancel, &QPushButton::clicked, this, &TInputDlg::reject);
    connect(btn_help, &QToolButton::clicked, this, &TInputDlg::btn_helpClick);
}

TInputDlg::~TInputDlg() = default;

void TInputDlg::buildPages()
{
    tsmsg = page("tsmsg");
    msg = new QLineEdit(tsmsg);
    msg->setObjectName(QStringLiteral("msg"));
    msg->setMaxLength(MessageLength);
    // setStyle() does not take ownership, so the style is made a child of the line edit and is
    // deleted with it.
    auto *mask = new StarMaskStyle;
    mask->setParent(msg);
    msg->setStyle(mask);
    auto *msgLayout = new QVBoxLayout(tsmsg);
    msgLayout->setContentsMargins(0, 0, 0, 0);
    msgLayout->addWidget(msg);
    msgLayout->addStretch(1);

    tsmult = page("tsmult");
    msgmult = memo("msgmult", tsmult);
    auto *multLayout = new QVBoxLayout(tsmult);
    multLayout->setContentsMargins(0, 0, 0, 0);
    multLayout->addWidget(msgmult);

    tslist = page("tslist");
    msglist = new QListWidget(tslist);
    msglist->setObjectName(QStringLiteral("msglist"));
    // Lets the view measure one row for the whole list, which fits because the delegate gives rows
    // the same height.
    msglist->setUniformItemSizes(true);
    msglist->setItemDelegate(new FixedHeightItems(msglist));
    auto *listLayout = new QVBoxLayout(tslist);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(msglist);

    // In the order of Page.
    for (QWidget *each :
         {tsmsg, tsmult, buildStepPage(), buildTimePage(), buildRangePage(), tslist, buildRandomStringPage()})
        pageinput->addWidget(each);
}

QWidget *TInputDlg::buildStepPage()
{
    tsstep = page("tsstep");
    Eloop = new QCheckBox(QStringLiteral("循环"), tsstep);
    Eloop->setObjectName(QStringLiteral("Eloop"));
    Eloop->setToolTip(QStringLiteral("是否循环自动列表"));
    Estart = new QLineEdit(QStringLiteral("5"), tsstep);
    Estart->setObjectName(QStringLiteral("Estart"));
    Eend = new QLineEdit(QStringLiteral("1"), tsstep);
    Eend->setObjectName(QStringLiteral("Eend"));
    for (QLineEdit *counter : {Estart, Eend}) {
        counter->setMaxLength(CounterLength);
        acceptNumberKeysOnly(counter);
        // The check runs long after this loop, so the lambda holds a copy of the pointer and not a
        // reference to the loop variable.
        m_exitChecks->add(counter, [counter] { return repairIntegerField(counter); });
    }
    Estep = new WideNumberEdit({.minimum = 1, .maximum = 999999999999999, .blank = 1}, tsstep);
    Estep->setObjectName(QStringLiteral("Estep"));

    auto *grid = new QGridLayout(tsstep);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Eloop, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("起始编号"), tsstep), 1, 0);
    grid->addWidget(Estart, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("结束编号"), tsstep), 1, 2);
    grid->addWidget(Eend, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("步长"), tsstep), 2, 0);
    grid->addWidget(Estep, 2, 1, 1, 3);
    grid->setRowStretch(3, 1);
    return tsstep;
}

QWidget *TInputDlg::buildTimePage()
{
    tstime = page("tstime");
    msgtime = memo("msgtime", tstime);
    auto *layout = new QGridLayout(tstime);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(1);
    layout->setVerticalSpacing(1);
    // The same index picks the caption, the button row and the grid row; the memo follows in row 3
    // and takes the spare height.
    for (int row = 0; row < 3; ++row) {
        layout->addWidget(new QLabel(QString::fromUtf16(TimeRows[row]), tstime), row, 0);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(1);
        // The last row has three real buttons and four empty places.
        for (const InsertButton &each : TimeButtons[row])
            if (each.name)
                addInsertButton(each, msgtime, buttons, tstime);
        buttons->addStretch(1);
        layout->addLayout(buttons, row, 1);
    }
    layout->addWidget(msgtime, 3, 0, 1, 2);
    layout->setRowStretch(3, 1);
    return tstime;
}

QWidget *TInputDlg::buildRangePage()
{
    tsrange = page("tsrange");
    // Zero is a valid minimum count, while the maximum count starts at 1.
    Emin = new WideNumberEdit({.minimum = 0, .maximum = 100, .blank = 1}, tsrange);
    Emin->setObjectName(QStringLiteral("Emin"));
    Emax = new WideNumberEdit({.minimum = 1, .maximum = 100, .blank = 1}, tsrange);
    Emax->setObjectName(QStringLiteral("Emax"));
    auto *layout = new QGridLayout(tsrange);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("最小次数："), tsrange), 0, 0);
    layout->addWidget(Emin, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("最多次数："), tsrange), 0, 2);
    layout->addWidget(Emax, 0, 3);
    layout->setRowStretch(1, 1);
    return tsrange;
}

QWidget *TInputDlg::buildRandomStringPage()
{
    tsrndstr = page("tsrndstr");
    msgrndstr = memo("msgrndstr", tsrndstr);
    auto *layout = new QVBoxLayout(tsrndstr);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *quick = new QHBoxLayout;
    quick->setSpacing(1);
    quick->addWidget(new QLabel(QStringLiteral("快捷按钮："), tsrndstr));
    const InsertButton quickButtons[] = {
        {"btnlower", u"小写字母", u"abcdefghijklmnopqrstuvwxyz", u"插入a到z等26个小写字母"},
        {"btnupper", u"大写字母", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"插入A到Z等26个大写字母"},
        {"btndigits", u"数字", u"0123456789", u"插入0到9等10个数字"},
    };
    // Each click adds to what is there: lower-case letters and then digits in an empty memo give
    // 26 + 10 = 36 characters.
    for (const InsertButton &each : quickButtons)
        addInsertButton(each, msgrndstr, quick, tsrndstr);
    quick->addStretch(1);
    layout->addLayout(quick);
    layout->addWidget(msgrndstr, 1);

    itemws_slen = new WideNumberEdit({.minimum = 1, .maximum = 999, .blank = 8}, tsrndstr);
    itemws_slen->setObjectName(QStringLiteral("itemws_slen"));
    itemws_elen = new WideNumberEdit({.minimum = 1, .maximum = 999, .blank = 8}, tsrndstr);
    itemws_elen->setObjectName(QStringLiteral("itemws_elen"));
    auto *lengths = new QHBoxLayout;
    lengths->addWidget(new QLabel(QStringLiteral("字符串长度:"), tsrndstr));
    lengths->addWidget(itemws_slen, 1);
    lengths->addWidget(new QLabel(QStringLiteral("至"), tsrndstr));
    lengths->addWidget(itemws_elen, 1);
    lengths->addWidget(new QLabel(QStringLiteral("字"), tsrndstr));
    layout->addLayout(lengths);
    return tsrndstr;
}

TInputDlg *TInputDlg::current()
{
    return globalWindow<TInputDlg>();
}

// The page changes only at the next show, but Btn_okClick() reads the mode as well. Changing it
// while the dialog is open would have the fields read for a mode other than the page on screen.
void TInputDlg::setDlgmodal(int aModal)
{
    s_mode = aModal;
}

int TInputDlg::dlgModal()
{
    return s_mode;
}

// The help text is kept as given for the help window; only the tooltip gets a copy with plain line
// feeds. An empty help text hides the help button at the next show.
void TInputDlg::setPrompt(const QString &prompt, const QString &help)
{
    ltip->setText(prompt);
    m_help = help;
    ltip->setToolTip(QString(help).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Affects the display of the single-line field only; text() still returns the real characters.
void TInputDlg::setMasked(bool masked)
{
    msg->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

// Replaces the old entries, and with them the old selection.
void TInputDlg::setListEntries(const QStringList &entries)
{
    msglist->clear();
    msglist->addItems(entries);
}

// Reads the fields of every page, shown or not, so those of the other pages hold defaults or
// leftovers. The mode passed along with them to InputDialogResult() tells which ones count.
InputFields TInputDlg::fields() const
{
    // A row can be current without being selected, for instance after the list has merely received
    // the focus. Testing isSelected() as well keeps such a row from passing for the user's choice.
    const QListWidgetItem *picked = msglist->currentItem();
    return InputFields{.msg = msg->text(),
                       .msgmult = msgmult->toPlainText(),
                       .loop = Eloop->isChecked(),
                       .start = Estart->text(),
                       .end = Eend->text(),
                       .step = Estep->value(),
                       .msgtime = msgtime->toPlainText(),
                       .minimum = Emin->value(),
                       .maximum = Emax->value(),
                       .picked = picked && picked->isSelected() ? picked->text() : QString(),
                       .shortest = itemws_slen->value(),
                       .longest = itemws_elen->value(),
                       .msgrndstr = msgrndstr->toPlainText()};
}

void TInputDlg::showEvent(QShowEvent *event)
{
    // Comes before the base class, which places the dialog according to its size; the size
    // therefore has to be final by then.
    FormShow();
    QDialog::showEvent(event);
}

// Brings the dialog into line with the current mode. Apart from the loop box it resets no field,
// so texts and numbers stay as they were.
void TInputDlg::FormShow()
{
    const PageOfMode shown = pageOfMode(s_mode);
    // Only the shown page asks for room: the dialog is as high as its mode wants.
    for (int i = 0; i < pageinput->count(); ++i)
        pageinput->widget(i)->setSizePolicy(i == shown.page ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                            i == shown.page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pageinput->setCurrentIndex(shown.page);
    // Mode 6, for example, gives a dialog of 260 by 134 pixels that the user cannot resize.
    setFixedSize(ClientWidth, shown.height);

    QWidget *focus = msg;
    switch (s_mode) {
    case 2:
        focus = msgmult;
        break;
    case 3:
        // Undoes what mode 4 may have left behind: a ticked and disabled box.
        Eloop->setChecked(false);
        Eloop->setEnabled(true);
        focus = Estart;
        break;
    case 4:
        // A sub-loop always loops.
        Eloop->setChecked(true);
        // Disabled so that the user cannot clear the tick.
        Eloop->setEnabled(false);
        focus = Estart;
        break;
    case 5:
        focus = msgtime;
        break;
    case 6:
        focus = Emin;
        break;
    case 7:
        focus = msglist;
        break;
    case 8:
        focus = msgrndstr;
        break;
    default:
        break;
    }
    // Follows the page switch, which may move the focus itself.
    focus->setFocus(Qt::OtherFocusReason);
    btn_help->setVisible(!m_help.isEmpty());
}

void TInputDlg::Btn_okClick()
{
    // The press took the focus from a counter field whose check failed: the box comes, the dialog stays.
    if (m_exitChecks->pending())
        return;
    // The counters are on the page of modes 3 and 4 only; in another mode a bad value left on that
    // hidden page must not block OK.
    if ((s_mode == 3 || s_mode == 4) && !m_exitChecks->runAll())
        return;
    // Stored before accept() ends the modal run, because AskInput() reads it as soon as the dialog
    // returns.
    DialogResultText = InputDialogResult(s_mode, fields());
    accept();
}

void TInputDlg::reject()
{
    DialogResultText.clear();
    QDialog::reject();
}

void TInputDlg::btn_helpClick()
{
    ShowHelp(QStringLiteral("帮助：输入窗"), m_help, this);
}

// Returns an empty string for a valid integer and otherwise the message to show. The message comes
// back even though the field has been repaired by then, so the user learns that the number was
// changed.
QString repairIntegerField(QLineEdit *field)
{
    if (IsInt64Text(field->text()))
        return QString();
    // One undo step may bring back the number from before the edit. Where it does not, 1 goes in,
    // so the field ends up with an integer either way.
    field->undo();
    if (!IsInt64Text(field->text()))
        field->setText(QStringLiteral("1"));
    return QStringLiteral("此处必须为数字");
}

std::optional<QString> AskInput(QWidget *owner, const InputRequest &request)
{
    DialogResultText.clear();
    // The lambda's settings have to be in place before the dialog is shown, as FormShow() reads
    // the mode and the help text. The prompt, help and mask are set on every request, so nothing
    // carries over from the one before.
    const int result = execModalWindow(globalWindow<TInputDlg>(), owner, [&](TInputDlg &dialog) {
        dialog.setPrompt(request.prompt, request.help);
        dialog.setMasked(request.masked);
        // In other modes the list keeps its old entries, unseen because its page is not shown.
        if (request.mode == 7)
            dialog.setListEntries(request.entries);
        TInputDlg::setDlgmodal(request.mode);
    });
    // The dialog's code decides and not the text: OK on an empty field returns an empty string,
    // cancelling returns nothing.
    if (result != QDialog::Accepted)
        return std::nullopt;
    return DialogResultText;
}
