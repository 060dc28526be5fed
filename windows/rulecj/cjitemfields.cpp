/*
 * Builds and runs the editing controls of one data item: a scroll box with the name, a three-way
 * mode choice with one page per mode, and the groups for processing, files and word segmentation.
 * Data makes a round trip: fill puts a TPageItem into the controls, the user changes them, and
 * read collects a new TPageItem from them. User changes are reported through the edited hook,
 * which stays quiet while fill has the window marked as loading. The mode number 0 to 2 ties
 * together the radio button ids, the stacked pages and the item's mod. The file option interlocks
 * hang on clicks, so code that sets those boxes has to call applyFileUrlRule itself.
 */
#include "windows/rulecj/cjitemfields.h"

#include "engine/platform/prompts.h"
#include "engine/rules/valuetemplate.h"
#include "gui/dlg_inputmsg.h"
#include "gui/refillcombobox.h"
#include "gui/rowfields.h"
#include "gui/tagediting.h"
#include "gui/widenumberedit.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/cjpageshelp.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/rulecj/pageconfigmodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CjPageKit;

namespace {

// Longest text of the fields made by textField. QLineEdit applies its maximum to setText as well
// as to typing, so a longer value from an item is cut to 100 characters when it is shown.
constexpr int TextLimit = 100;
constexpr int NumberWidth = 56;
const QColor ModeColour(Qt::blue);
const QColor ChosenModeColour(219, 0, 0);
// ExtensionMessage lists these same characters for the user, so a change to one string needs the
// same change in the other.
const QString ExtensionCharacters = QStringLiteral("*\"|<>:/\\?.=[]@%'");
const QString ExtensionMessage = QStringLiteral("扩展名不能含有 * \" | < > : / \\ ? . [ ] = @ % ' 等符号");
// Indexed by mode number: the order has to match the pages added to pcitemmod and the values
// stored in TPageItem::mod.
const QString ModeCaptions[] = {QStringLiteral("采集"), QStringLiteral("指定"), QStringLiteral("正则")};

// Works on a copy of the widget's palette and sets it back, so the other colour roles keep their
// values.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // setColor with a group changes that group alone. Without the Disabled entry the caption would
    // lose its colour whenever setEnabled(false) greys the box.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Makes a line edit without registering it for change reports; the caller has to pass it to watch,
// unlike the boxes from checkBox and groupBox, which are already watched.
QLineEdit *textField(QWidget *parent, const char *name)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(TextLimit);
    field->setMinimumWidth(40);
    return field;
}

// Like textField, leaves the call to watch to the caller. The fixed width suits limits of up to
// three digits; a field with a larger range sets its own width afterwards, as itemlen does.
WideNumberEdit *numberField(QWidget *parent, const char *name, qint64 minimum, qint64 maximum, qint64 blank)
{
    auto *field = new WideNumberEdit({.minimum = minimum, .maximum = maximum, .blank = blank}, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(NumberWidth);
    return field;
}

QPushButton *insertButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog an auto-default button can be triggered by Return; switching that off keeps
    // Return from opening a tag prompt.
    button->setAutoDefault(false);
    // A click leaves the keyboard focus where it was instead of moving it to the button; insertTag
    // puts it into the memo once a tag is in.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton *jumpButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("编辑数据项"));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The window becomes the QObject parent and so deletes this object, while the controls belong to
// the widget tree under page. Any of the hooks may be left empty, since each is tested before it
// is called.
CjItemFields::CjItemFields(TFrm_pz_cj &window, QWidget *page, Hooks hooks)
    : QObject(&window), m_window(window), m_hooks(std::move(hooks))
{
    build(page);
}

QCheckBox *CjItemFields::checkBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    watch(box);
    return box;
}

RefillComboBox *CjItemFields::groupBox(QWidget *parent, const char *name)
{
    auto *combo = new RefillComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    // Asks the hook for the names at each refill, so groups added or renamed in the meantime turn
    // up. The blank entry comes first, as in fillGroups, and lets the user choose no group.
    combo->setRefill([this, combo] {
        combo->setEntries(QStringList{QString()} +
                          (m_hooks.groupNames ? m_hooks.groupNames() : QStringList()));
    });
    watch(combo);
    return combo;
}

// Single route from a field to the edited hook. The hook is looked up at the time of the change,
// and the window's onUserEdit decides what counts as a user edit.
void CjItemFields::watch(QWidget *field)
{
    m_window.onUserEdit(field, [this] {
        if (m_hooks.edited)
            m_hooks.edited();
    });
}

void CjItemFields::build(QWidget *page)
{
    itembox = new QScrollArea(page);
    itembox->setObjectName(QStringLiteral("itembox"));
    // The content follows the width of the scroll area, so with the horizontal bar off only
    // vertical scrolling is left; the right margin of 4 below keeps the controls clear of the
    // vertical bar.
    itembox->setWidgetResizable(true);
    itembox->setFrameShape(QFrame::NoFrame);
    itembox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(itembox);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(4);

    itemname = textField(content, "itemname");
    itemname->setToolTip(QStringLiteral("输入易于记忆识别的项目名称"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("数据项名称:"), content));
    nameRow->addWidget(itemname, 1);
    nameRow->addWidget(helpIcon(content, QStringLiteral("help_itemname"), CjPagesHelp::itemName()));
    layout->addLayout(nameRow);
    watch(itemname);
    refuseCharacters(itemname, PageItemNameCharacters, ItemNameCharactersMessage, true);

    layout->addWidget(buildModes(content));
    layout->addWidget(buildProcessing(content));
    layout->addWidget(buildFileOptions(content));
    layout->addWidget(buildSegmentation(content));
    layout->addStretch(1);
    // Comes last because QScrollArea wants the content's layout in place before the widget is
    // handed over; the scroll area then owns content.
    itembox->setWidget(content);
}

// Builds the mode buttons and the page stack. No button is checked here: the first fill does that,
// and until then read reports mode 0.
QWidget *CjItemFields::buildModes(QWidget *parent)
{
    auto *area = new QWidget(parent);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *modeRow = new QHBoxLayout;
    m_modeCaption = new QLabel(QStringLiteral("内容模式:"), area);
    setTextColour(m_modeCaption, ModeColour);
    modeRow->addWidget(m_modeCaption);
    m_modes = new QButtonGroup(area);
    for (int mode = 0; mode < 3; ++mode) {
        auto *button = new QRadioButton(ModeCaptions[mode], area);
        button->setObjectName(QStringLiteral("itemmod_%1").arg(mode));
        // The mode number is given as the id, so checkedId and idToggled deliver the mode directly
        // and no lookup table is needed.
        m_modes->addButton(button, mode);
        modeRow->addWidget(button);
        watch(button);
    }
    modeRow->addStretch(1);
    layout->addLayout(modeRow);

    pcitemmod = new QStackedWidget(area);
    pcitemmod->setObjectName(QStringLiteral("pcitemmod"));
    pcitemmod->addWidget(buildCollectMode(pcitemmod));
    pcitemmod->addWidget(buildFixMode(pcitemmod));
    pcitemmod->addWidget(buildRegexMode(pcitemmod));
    // One fixed height for the three pages keeps the groups below in place when the mode changes.
    pcitemmod->setFixedHeight(180);
    layout->addWidget(pcitemmod);
    // Switching modes makes the group emit twice, once for the button that goes off and once for
    // the one that comes on. Only the second carries the new mode. The connection is made after
    // the pages exist, since showMode selects one of them.
    connect(m_modes, &QButtonGroup::idToggled, this, [this](int mode, bool checked) {
        if (checked)
            showMode(mode);
    });
    return area;
}

// Page of mode 0. Its three option boxes are separate from the similar ones of the regex page, and
// the item stores both sets, so a change here leaves the other mode's options alone.
QWidget *CjItemFields::buildCollectMode(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("tsmod_0"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    itemrule = ruleMemo(page, QStringLiteral("itemrule"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("采集规则:")),
                                  helpIcon(page, QStringLiteral("help_itemrule"), CjPagesHelp::itemRule()),
                                  {tagButton(page, QStringLiteral("TB5"), QStringLiteral("项目内容")),
                                   testButton(page, QStringLiteral("TB5_1"))}));
    layout->addWidget(itemrule, 1);
    watch(itemrule);
    auto *options = new QHBoxLayout;
    itemsp = checkBox(page, "itemsp", QStringLiteral("有分页"));
    itemglobal = checkBox(page, "itemglobal", QStringLiteral("全局匹配"));
    itemnonull = checkBox(page, "itemnonull", QStringLiteral("不允许空"));
    for (QCheckBox *box : {itemsp, itemglobal, itemnonull})
        options->addWidget(box);
    options->addStretch(1);
    layout->addLayout(options);
    return page;
}

// Page of mode 1. The four buttons beside the memo differ only in the prompt they open and the
// marker kind they pass; insertTag does the rest for each.
QWidget *CjItemFields::buildFixMode(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("tsmod_1"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    itemrule_fix = ruleMemo(page, QStringLiteral("itemrule_fix"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("指定格式:")),
                                  helpIcon(page, QStringLiteral("help_itemfix"), CjPagesHelp::itemFix())));
    auto *body = new QHBoxLayout;
    body->addWidget(itemrule_fix, 1);
    auto *buttons = new QVBoxLayout;
    QPushButton *time = insertButton(page, "btn_fixtime", QStringLiteral("时间"));
    QPushButton *random = insertButton(page, "btn_fixrandom", QStringLiteral("随机值"));
    QPushButton *item = insertButton(page, "btn_fixitem", QStringLiteral("数据项"));
    QPushButton *string = insertButton(page, "btn_fixstring", QStringLiteral("字符串"));
    for (QPushButton *button : {time, random, item, string})
        buttons->addWidget(button);
    buttons->addStretch(1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    watch(itemrule_fix);

    connect(time, &QPushButton::clicked, this, [this] {
        insertTag(5, QStringLiteral("请设置时间格式："), TagHelp::time(), QStringLiteral("newtime"));
    });
    connect(random, &QPushButton::clicked, this, [this] {
        insertTag(2, QStringLiteral("请按格式填写随机选取范围："), TagHelp::randomPick(false),
                  QStringLiteral("random"));
    });
    // The names are fetched on every click and not when the page is built, so the list fits the
    // item shown at that moment. Without the hook the prompt gets an empty list.
    connect(item, &QPushButton::clicked, this, [this] {
        insertTag(7, QStringLiteral("请选择需要引用的数据项："), CjPagesHelp::itemReferenceHint(),
                  QStringLiteral("data"), m_hooks.quotableNames ? m_hooks.quotableNames() : QStringList());
    });
    connect(string, &QPushButton::clicked, this, [this] {
        insertTag(8, QStringLiteral("请设置随机字符串："), TagHelp::randomString(), QStringLiteral("rndstr"));
    });
    return page;
}

// Page of mode 2, with its own memo and its own flags, which fill and read map to the regex
// members of the item.
QWidget *CjItemFields::buildRegexMode(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("tsmod_2"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    itemrule_regex = ruleMemo(page, QStringLiteral("itemrule_regex"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("正则表达式:")),
                                  helpIcon(page, QStringLiteral("help_itemregex"), CjPagesHelp::itemRegex()),
                                  {tagButton(page, QStringLiteral("TB_regex"), QStringLiteral("常用正则")),
                                   testButton(page, QStringLiteral("btn_regextest"))}));
    layout->addWidget(itemrule_regex, 1);
    watch(itemrule_regex);
    auto *options = new QGridLayout;
    options->setVerticalSpacing(0);
    itemregex_global = checkBox(page, "itemregex_global", QStringLiteral("全局匹配"));
    itemregex_case = checkBox(page, "itemregex_case", QStringLiteral("忽略大小写"));
    itemregex_mline = checkBox(page, "itemregex_mline", QStringLiteral("多行模式"));
    itemregex_group = checkBox(page, "itemregex_group", QStringLiteral("分组捕获"));
    itemregex_sp = checkBox(page, "itemregex_sp", QStringLiteral("有分页"));
    itemregex_null = checkBox(page, "itemregex_null", QStringLiteral("不允许空"));
    int position = 0;
    for (QCheckBox *box :
         {itemregex_global, itemregex_case, itemregex_mline, itemregex_group, itemregex_sp, itemregex_null}) {
        // Three boxes to a row: position 4, itemregex_sp, lands in row 4 / 3 = 1 and column 4 % 3
        // = 1, the middle of the second row.
        options->addWidget(box, position / 3, position % 3, Qt::AlignLeft);
        ++position;
    }
    layout->addLayout(options);
    return page;
}

QGroupBox *CjItemFields::buildProcessing(QWidget *parent)
{
    auto *group = new QGroupBox(QStringLiteral("数据处理"), parent);
    group->setObjectName(QStringLiteral("gbdeal"));
    auto *layout = new QVBoxLayout(group);
    layout->setSpacing(3);

    itemlen = numberField(group, "itemlen", 0, 9999999, 0);
    // Replaces the width set by numberField: the limit 9999999 has seven digits, where the
    // segmentation counts have at most three.
    itemlen->setFixedWidth(NumberWidth + 16);
    watch(itemlen);
    // The numbers 0, 1 and 2 equal the positions of the choices, and fill and read pass
    // TPageItem::charcase as an index. Reordering the captions would therefore change the meaning
    // of items already stored.
    itemcharcase = new RadioGroupField(
        QString(), {{QStringLiteral("保持"), 0}, {QStringLiteral("小写"), 1}, {QStringLiteral("大写"), 2}},
        group, Qt::Horizontal);
    itemcharcase->setObjectName(QStringLiteral("itemcharcase"));
    itemcharcase->setFlat(true);
    itemcharcase->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0; padding: 0; }"));
    watch(itemcharcase);
    auto *cutRow = new QHBoxLayout;
    cutRow->addWidget(new QLabel(QStringLiteral("从头截取:"), group));
    cutRow->addWidget(itemlen);
    cutRow->addWidget(new QLabel(QStringLiteral("字"), group));
    cutRow->addStretch(1);
    cutRow->addWidget(helpIcon(group, QStringLiteral("help_itemdeal"), CjPagesHelp::itemProcessing()));
    layout->addLayout(cutRow);
    auto *caseRow = new QHBoxLayout;
    caseRow->addWidget(new QLabel(QStringLiteral("格式转换:"), group));
    caseRow->addWidget(itemcharcase);
    caseRow->addStretch(1);
    layout->addLayout(caseRow);

    itemglz = groupBox(group, "itemglz");
    itemhzl = groupBox(group, "itemhzl");
    QToolButton *toBefore = jumpButton(group, "btn_tozl");
    QToolButton *toAfter = jumpButton(group, "btn_tohzl");
    auto *groupsRow = new QGridLayout;
    groupsRow->setHorizontalSpacing(3);
    groupsRow->addWidget(new QLabel(QStringLiteral("前置整理:"), group), 0, 0);
    groupsRow->addWidget(itemglz, 0, 1);
    groupsRow->addWidget(toBefore, 0, 2);
    groupsRow->addWidget(new QLabel(QStringLiteral("后置整理:"), group), 1, 0);
    groupsRow->addWidget(itemhzl, 1, 1);
    groupsRow->addWidget(toAfter, 1, 2);
    groupsRow->setColumnStretch(1, 1);
    layout->addLayout(groupsRow);
    // The group is read at the time of the click, so the hook gets the present choice, which is an
    // empty string when the blank entry is selected.
    connect(toBefore, &QToolButton::clicked, this, [this] {
        if (m_hooks.showGroup)
            m_hooks.showGroup(itemglz->currentText());
    });
    connect(toAfter, &QToolButton::clicked, this, [this] {
        if (m_hooks.showGroup)
            m_hooks.showGroup(itemhzl->currentText());
    });

    itemfake = checkBox(group, "itemfake", QStringLiteral("伪原创"));
    itemtrim = checkBox(group, "itemtrim", QStringLiteral("去首尾空白"));
    itemdecode = checkBox(group, "itemdecode", QStringLiteral("字符解码"));
    itempy = checkBox(group, "itempy", QStringLiteral("转为拼音"));
    itemreviseurl = checkBox(group, "itemreviseurl", QStringLiteral("修正网址"));
    itemtrans = checkBox(group, "itemtrans", QStringLiteral("翻译"));
    auto *checks = new QGridLayout;
    // This order sets the places in the grid, row by row: index 3, itempy, starts the second row.
    QCheckBox *const order[] = {itemfake, itemtrim, itemdecode, itempy, itemreviseurl, itemtrans};
    for (int i = 0; i < 6; ++i)
        checks->addWidget(order[i], i / 3, i % 3, Qt::AlignLeft);
    layout->addLayout(checks);
    return group;
}

QGroupBox *CjItemFields::buildFileOptions(QWidget *parent)
{
    auto *group = new QGroupBox(QStringLiteral("文件选项"), parent);
    group->setObjectName(QStringLiteral("gbfile"));
    auto *layout = new QVBoxLayout(group);
    layout->setSpacing(3);
    itemdown = checkBox(group, "itemdown", QStringLiteral("包含文件"));
    itemisurl = checkBox(group, "itemisurl", QStringLiteral("作为文件网址"));
    itemnoreferer = checkBox(group, "itemnoreferer", QStringLiteral("文件无referer"));
    auto *checks = new QHBoxLayout;
    for (QCheckBox *box : {itemdown, itemisurl, itemnoreferer})
        checks->addWidget(box);
    checks->addStretch(1);
    checks->addWidget(helpIcon(group, QStringLiteral("help_itemfile"), CjPagesHelp::itemFiles()));
    layout->addLayout(checks);

    itemextname = textField(group, "itemextname");
    itemsplitcode = textField(group, "itemsplitcode");
    watch(itemextname);
    watch(itemsplitcode);
    auto *texts = new QHBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("扩展名:"), group));
    texts->addWidget(itemextname, 1);
    texts->addSpacing(8);
    texts->addWidget(new QLabel(QStringLiteral("分隔符:"), group));
    texts->addWidget(itemsplitcode, 1);
    layout->addLayout(texts);

    // Both connections use clicked and not toggled: setChecked does not emit clicked, so neither
    // fill nor one handler unchecking the other's box sets off the interlocks.
    connect(itemdown, &QCheckBox::clicked, this, &CjItemFields::includesFilesClicked);
    connect(itemisurl, &QCheckBox::clicked, this, &CjItemFields::fileUrlClicked);
    refuseCharacters(itemextname, ExtensionCharacters, ExtensionMessage, true);
    // Leaving "扩展名:" keeps a plain extension: trimmed, without dots.
    connect(itemextname, &QLineEdit::editingFinished, this, [this] {
        // Dots are removed wherever they stand, not just at the start: " .jpg " becomes "jpg" and
        // "tar.gz" becomes "targz".
        const QString tidy = itemextname->text().trimmed().remove(u'.');
        // setText is skipped for text that is already tidy, because it would clear the field's
        // undo history and move the cursor for nothing.
        if (tidy != itemextname->text())
            itemextname->setText(tidy);
    });
    return group;
}

// The group box is itself the on/off switch. Qt disables the children of an unchecked group box,
// yet their values stay, and read returns them whether or not segmentation is on.
QGroupBox *CjItemFields::buildSegmentation(QWidget *parent)
{
    itemws = new QGroupBox(QStringLiteral("自动分词"), parent);
    itemws->setObjectName(QStringLiteral("itemws"));
    itemws->setCheckable(true);
    // The switch does not go through watch, so it makes its own test for loading; without it the
    // setChecked in fill would be reported as a user change.
    connect(itemws, &QGroupBox::toggled, this, [this] {
        if (!m_window.isLoading() && m_hooks.edited)
            m_hooks.edited();
    });
    auto *layout = new QGridLayout(itemws);
    layout->setVerticalSpacing(3);
    itemws_char = textField(itemws, "itemws_char");
    itemws_char->setFixedWidth(NumberWidth);
    // Arguments are minimum, maximum and blank value. The upper limits keep the counts well inside
    // int, which read converts them to.
    itemws_snum = numberField(itemws, "itemws_snum", 1, 999, 3);
    itemws_enum = numberField(itemws, "itemws_enum", 1, 999, 3);
    itemws_slen = numberField(itemws, "itemws_slen", 1, 10, 2);
    itemws_elen = numberField(itemws, "itemws_elen", 1, 30, 5);
    for (QWidget *field : {static_cast<QWidget *>(itemws_char), static_cast<QWidget *>(itemws_snum),
                           static_cast<QWidget *>(itemws_enum), static_cast<QWidget *>(itemws_slen),
                           static_cast<QWidget *>(itemws_elen)})
        watch(field);
    // Puts a from and a to field in one row with the unit behind them. The row has no parent until
    // addLayout takes it over, so each result has to be added to the layout.
    const auto range = [this](QWidget *from, QWidget *to, const QString &unit) {
        auto *row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("至"), itemws));
        row->addWidget(to);
        row->addWidget(new QLabel(unit, itemws));
        row->addStretch(1);
        return row;
    };
    layout->addWidget(new QLabel(QStringLiteral("连接字符:"), itemws), 0, 0);
    layout->addWidget(itemws_char, 0, 1, Qt::AlignLeft);
    layout->addWidget(new QLabel(QStringLiteral("分词数量:"), itemws), 1, 0);
    layout->addLayout(range(itemws_snum, itemws_enum, QStringLiteral("个")), 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("词条字数:"), itemws), 2, 0);
    layout->addLayout(range(itemws_slen, itemws_elen, QStringLiteral("字")), 2, 1);
    layout->setColumnStretch(1, 1);
    return itemws;
}

// Reached from the mode buttons and from fill. Expects 0 to 2, and repeating it for the current
// mode changes nothing, so the double call during a fill does no harm.
void CjItemFields::showMode(int mode)
{
    pcitemmod->setCurrentIndex(mode);
    for (int other = 0; other < 3; ++other) {
        QAbstractButton *button = m_modes->button(other);
        setTextColour(button, other == mode ? ChosenModeColour : ModeColour);
        // setTextColour covers the WindowText role only. ButtonText gets the same colour so that
        // the caption is right whichever of the two roles the style draws it with.
        QPalette palette = button->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::ButtonText, other == mode ? ChosenModeColour : ModeColour);
        button->setPalette(palette);
        // Bold is set for the chosen button and cleared for the others in the same pass, so no
        // record of the previous mode is needed.
        QFont font = button->font();
        font.setBold(other == mode);
        button->setFont(font);
    }
}

// Rebuilds the list and selects the item's group. With the entries blank, "A", "B", the group "B"
// gives index 2; an unknown "C" gives -1, which max raises to 0, the blank entry.
void CjItemFields::fillGroups(RefillComboBox *combo, const QString &group)
{
    QStringList entries{QString()};
    if (m_hooks.groupNames)
        entries += m_hooks.groupNames();
    // Clearing and adding entries moves the current index in steps; the blocker hides these from
    // listeners until the final choice is set.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(entries);
    // A group the rule lacks (renamed, deleted) leaves the choice blank.
    combo->setCurrentIndex(group.isEmpty() ? 0 : std::max(0, int(entries.indexOf(group))));
}

// Sets each member that read collects. A new member of TPageItem needs a line in both, or it falls
// back to its default when the item is read again.
void CjItemFields::fill(const TPageItem &item)
{
    // Has to come before the first setter: it marks the changes as made by the program for as long
    // as it lives, which is until fill returns.
    RuleEditorFrame::ProgrammaticChange loading(m_window);
    itemname->setText(item.name);
    // A mode outside 0 to 2 is shown as 0, so 7 or -1 also reads back as 0.
    const int mode = item.mod >= 0 && item.mod <= 2 ? item.mod : 0;
    m_modes->button(mode)->setChecked(true);
    // Called directly because checking a button that is already checked emits nothing, and then
    // idToggled would not bring up the page and colours.
    showMode(mode);
    itemrule->setPlainText(RowFieldDelegate::shownText(item.rule));
    itemrule_fix->setPlainText(RowFieldDelegate::shownText(item.rulefix));
    itemrule_regex->setPlainText(RowFieldDelegate::shownText(item.ruleregex));
    itemsp->setChecked(item.issp);
    // Decided from the item's name at this moment; typing another name does not change it until
    // the next fill. The box keeps its check mark while disabled, and read still returns it.
    itemsp->setEnabled(item.name != QStringLiteral("标题"));
    itemglobal->setChecked(item.isglobal);
    itemnonull->setChecked(item.isnonull);
    itemregex_global->setChecked(item.regexglobal);
    itemregex_case->setChecked(item.regexcase);
    itemregex_mline->setChecked(item.regexmline);
    itemregex_group->setChecked(item.regexgroup);
    itemregex_sp->setChecked(item.regexsp);
    itemregex_null->setChecked(item.regexnull);
    itemlen->setNumber(item.cutlen);
    itemcharcase->setIndex(item.charcase >= 0 && item.charcase <= 2 ? item.charcase : 0);
    fillGroups(itemglz, item.zlgroup);
    fillGroups(itemhzl, item.hzlgroup);
    itemfake->setChecked(item.isfake);
    itemtrim->setChecked(item.istotrim);
    itemdecode->setChecked(item.isdecode);
    itempy->setChecked(item.istopy);
    itemreviseurl->setChecked(item.isreviseurl);
    itemtrans->setChecked(item.istrans);
    itemdown->setChecked(item.isdown);
    itemisurl->setChecked(item.isurl);
    itemextname->setText(item.extname);
    // The setChecked calls above run no click handler, so a caller that wants the file fields to
    // follow item.isurl calls applyFileUrlRule after fill.
    itemextname->setEnabled(false);
    itemsplitcode->setText(item.splitcode);
    itemnoreferer->setChecked(item.noreferer);
    itemws->setChecked(item.isws);
    itemws_char->setText(item.wschar);
    itemws_snum->setNumber(item.wssnum);
    itemws_enum->setNumber(item.wsenum);
    itemws_slen->setNumber(item.wsslen);
    itemws_elen->setNumber(item.wselen);
}

// Starts from a default TPageItem and takes the controls as they are, disabled ones included. A
// group that fill could not find comes back as an empty name.
TPageItem CjItemFields::read() const
{
    TPageItem item;
    item.name = itemname->text();
    // checkedId is -1 while no button is checked; max turns that into mode 0.
    item.mod = std::max(0, m_modes->checkedId());
    // The three memos are read whatever the mode is, so text written for one mode survives a
    // switch to another. storedText is the counterpart of the shownText used in fill.
    item.rule = RowFieldDelegate::storedText(itemrule->toPlainText());
    item.rulefix = RowFieldDelegate::storedText(itemrule_fix->toPlainText());
    item.ruleregex = RowFieldDelegate::storedText(itemrule_regex->toPlainText());
    item.zlgroup = itemglz->currentText();
    item.hzlgroup = itemhzl->currentText();
    item.isglobal = itemglobal->isChecked();
    item.isreviseurl = itemreviseurl->isChecked();
    item.isfake = itemfake->isChecked();
    item.istrans = itemtrans->isChecked();
    item.issp = itemsp->isChecked();
    item.istotrim = itemtrim->isChecked();
    item.isnonull = itemnonull->isChecked();
    item.isdecode = itemdecode->isChecked();
    item.charcase = std::max(0, itemcharcase->index());
    item.istopy = itempy->isChecked();
    item.isdown = itemdown->isChecked();
    item.isurl = itemisurl->isChecked();
    item.extname = itemextname->text();
    item.splitcode = itemsplitcode->text();
    item.noreferer = itemnoreferer->isChecked();
    item.cutlen = int(itemlen->value());
    item.isws = itemws->isChecked();
    item.wsslen = int(itemws_slen->value());
    item.wselen = int(itemws_elen->value());
    item.wssnum = int(itemws_snum->value());
    item.wsenum = int(itemws_enum->value());
    item.wschar = itemws_char->text();
    item.regexcase = itemregex_case->isChecked();
    item.regexglobal = itemregex_global->isChecked();
    item.regexmline = itemregex_mline->isChecked();
    item.regexnull = itemregex_null->isChecked();
    item.regexsp = itemregex_sp->isChecked();
    item.regexgroup = itemregex_group->isChecked();
    return item;
}

void CjItemFields::applyFileUrlRule()
{
    itemextname->setEnabled(itemisurl->isChecked());
    itemsplitcode->setEnabled(itemisurl->isChecked());
}

// Disabling the scroll box already disables its children, but Qt remembers a child that was
// disabled by its own call and keeps it so when the parent comes back. The name and the memos
// therefore have to be enabled here again along with the box. Fields switched off elsewhere, such
// as itemextname, stay off.
void CjItemFields::setEnabled(bool enabled)
{
    for (QWidget *widget :
         {static_cast<QWidget *>(itembox), static_cast<QWidget *>(itemname), static_cast<QWidget *>(itemrule),
          static_cast<QWidget *>(itemrule_fix), static_cast<QWidget *>(itemrule_regex)})
        widget->setEnabled(enabled);
}

// Ticking this box ends the use of the item as a file address. Unticking it leaves the other
// options as they are.
void CjItemFields::includesFilesClicked(bool checked)
{
    if (!checked)
        return;
    itemisurl->setChecked(false);
    // Needed because unchecking itemisurl from code emits no clicked, so fileUrlClicked does not
    // run and the two text fields would stay enabled.
    applyFileUrlRule();
}

// Ticking clears three other options, and unticking does not bring them back. The field rule runs
// in both directions, since the extension and the separator follow the box either way.
void CjItemFields::fileUrlClicked(bool checked)
{
    if (checked) {
        itemdown->setChecked(false);
        itemfake->setChecked(false);
        itempy->setChecked(false);
    }
    applyFileUrlRule();
}

// Asks for a value, wraps it as a marker of the given kind and puts it into the memo of mode 1. A
// prompt that returns no value, or a value that yields an empty marker, leaves the memo and its
// selection untouched.
void CjItemFields::insertTag(int mode, const QString &prompt, const QString &help, const QString &kind,
                             const QStringList &entries)
{
    const std::optional<QString> value =
        AskInput(&m_window, {.mode = mode, .prompt = prompt, .help = help, .entries = entries});
    if (!value)
        return;
    const QString tag = MarkerText(*value, kind);
    if (tag.isEmpty())
        return;
    // Through the memo's cursor, replacing its selection, so the user can undo it.
    itemrule_fix->insertPlainText(tag);
    // The focus goes to the memo so the user can type on right behind the inserted tag.
    itemrule_fix->setFocus(Qt::OtherFocusReason);
}
