/*
 * Builds the two paging sub-pages of the rule editor, one that counts page numbers and one that
 * collects links, and ties their fields to columns of the shown rule. The constructor makes the
 * two mode check boxes and the hidden field that turns them into one stored number, then builds
 * the logic page and after it the collect page. Stored values reach the widgets through bound
 * properties, and user edits mark the window changed. The two page-name boxes share one column and
 * mirror each other. The window's sub-pages must already exist, with a vertical box layout, before
 * construction.
 */
#include "windows/rulecj/cjpaging.h"

#include "gui/exitchecks.h"
#include "gui/rowfields.h"
#include "gui/widenumberedit.h"
#include "windows/rulecj/cjcheckedfields.h"
#include "windows/rulecj/cjfieldchecks.h"
#include "windows/rulecj/cjoptionhelp.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CjPageKit;

namespace {
// Limits the length of a counter text, not its value; the value is left to CheckCounterText when
// the field is left.
constexpr int CounterLength = 19;
constexpr int NumberWidth = 64;
} // namespace

// Holds a value for the binding and shows nothing itself: without hide() it would appear as an
// empty child on its parent page. It listens to clicked, not toggled, because clicked is not
// emitted by setChecked; so loading a value, or clearing the other box, does not come back here as
// a user's choice.
PagingModeField::PagingModeField(QCheckBox *logic, QCheckBox *collect, QWidget *parent)
    : QWidget(parent), m_logic(logic), m_collect(collect)
{
    hide();
    connect(logic, &QCheckBox::clicked, this, [this] { boxClicked(m_logic, Logic); });
    connect(collect, &QCheckBox::clicked, this, [this] { boxClicked(m_collect, Collect); });
}

// Keeps the stored value as it came, even null or a number that neither box stands for, so that
// reading the property gives it back unchanged. A stored 2 checks the logic box and 1 the collect
// box; with 5 both are cleared and flag() still returns 5. The blockers keep listeners of the
// boxes quiet meanwhile.
void PagingModeField::setFlag(const QVariant &stored)
{
    m_flag = stored;
    const QSignalBlocker logic(m_logic);
    const QSignalBlocker collect(m_collect);
    m_logic->setChecked(!stored.isNull() && stored.toInt() == Logic);
    m_collect->setChecked(!stored.isNull() && stored.toInt() == Collect);
}

// Runs after the box has taken its new state. With 2 stored, a click on the collect box sets 1 and
// clears the logic box; a second click on it sets 0, leaving both clear.
void PagingModeField::boxClicked(QCheckBox *box, int value)
{
    QCheckBox *other = box == m_logic ? m_collect : m_logic;
    if (box->isChecked()) {
        m_flag = value;
        other->setChecked(false);
    } else {
        m_flag = 0;
    }
}

PageNameBox::PageNameBox(QWidget *parent) : QComboBox(parent) {}

// Falls back to the kept name when no entry is selected, so a stored name that is missing from the
// list is not lost when the property is read back.
QString PageNameBox::pageName() const
{
    return currentIndex() >= 0 ? currentText() : m_unmatched;
}

// With entries A and B, the name C selects nothing, is kept as the unmatched name and shows as the
// placeholder, while B selects its entry and empties both. An empty name is not looked up. The
// unmatched name is set before the index, because a listener to the index change may already call
// pageName().
void PageNameBox::setPageName(const QString &name)
{
    const int index = name.isEmpty() ? -1 : findText(name, Qt::MatchExactly);
    m_unmatched = index >= 0 ? QString() : name;
    setPlaceholderText(m_unmatched);
    setCurrentIndex(index);
}

// The name is read first, since clear() drops the entry it comes from. Signals are blocked because
// clearing and refilling move the current index, which is no choice of the user. If B is shown and
// the new names are A and C, B stays as an unmatched name; a later list that holds B selects it
// again.
void PageNameBox::setNames(const QStringList &names)
{
    const QString shown = pageName();
    const QSignalBlocker quiet(this);
    clear();
    addItems(names);
    setPageName(shown);
}

// The signal goes out before the base class opens the list, so a directly connected slot can still
// replace the entries that are about to be shown.
void PageNameBox::showPopup()
{
    emit aboutToPopup();
    QComboBox::showPopup();
}

CjPaging::CjPaging(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    subpageflag2 = new QCheckBox(QStringLiteral("使用逻辑方式"), window.page(CjPage::PagingLogic));
    subpageflag2->setObjectName(QStringLiteral("subpageflag2"));
    subpageflag1 = new QCheckBox(QStringLiteral("使用采集方式"), window.page(CjPage::PagingCollect));
    subpageflag1->setObjectName(QStringLiteral("subpageflag1"));
    // Needs both boxes to exist already, as its constructor connects to them at once.
    subpageflag = new PagingModeField(subpageflag2, subpageflag1, window.page(CjPage::PagingLogic));
    subpageflag->setObjectName(QStringLiteral("subpageflag"));
    m_window.bind(subpageflag, QStringLiteral("subpageflag"));
    // Connected after the mode field has made its own connections. Qt calls slots in the order of
    // connection, so the new flag is already in place when the window is marked changed.
    for (QCheckBox *box : {subpageflag2, subpageflag1})
        connect(box, &QCheckBox::clicked, this, [this] { m_window.markChanged(); });

    buildLogic();
    buildCollect();
}

// Creates a counter field complete with its binding and exit check; the object name doubles as the
// column name, so callers must not bind it again.
QLineEdit *CjPaging::counterEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(CounterLength);
    edit->setFixedWidth(110);
    acceptNumberKeysOnly(edit);
    m_window.bind(edit, name);
    // Typing enables "应用" (the binding); leaving the field is no edit.
    m_window.exitChecks()->add(edit, [edit] {
        // A failed check brings a replacement text along with its message. A text that passes is
        // not written back.
        const FieldCheck check = CheckCounterText(edit->text());
        if (check.failed())
            edit->setText(check.text);
        return check.message;
    });
    return edit;
}

// Both boxes are bound to the one column spfrompage, so the name passed in serves as the object
// name alone.
PageNameBox *CjPaging::pageNameBox(QWidget *parent, const QString &name)
{
    auto *box = new PageNameBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(160);
    m_window.bind(box, QStringLiteral("spfrompage"));
    connect(box, &PageNameBox::aboutToPopup, this, &CjPaging::spfrompage_init);
    // The two drop-downs show one column: a choice in one is shown by the other.
    connect(box, &QComboBox::activated, this, [this, box] {
        // The members are read at the time of the choice, not when the connection is made; the
        // other box may still be null while the pages are being built. The activated signal comes
        // from user choices, not from setCurrentIndex, so copying the name across does not bounce
        // back.
        PageNameBox *other = box == spfrompage2 ? spfrompage1 : spfrompage2;
        if (other) {
            RuleEditorFrame::ProgrammaticChange mirror(m_window);
            other->setPageName(box->pageName());
        }
    });
    return box;
}

void CjPaging::buildLogic()
{
    QWidget *page = m_window.page(CjPage::PagingLogic);
    // The cast is unchecked: the page must have been given a QVBoxLayout beforehand. The same
    // holds for the collect page.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->setSpacing(4);

    layout->addLayout(CjCheckedFields::switchHeader(
        subpageflag2, helpIcon(page, QStringLiteral("help_subpage2"), CjOptionHelp::pagingLogic())));

    spfrompage2 = pageNameBox(page, QStringLiteral("spfrompage2"));
    auto *ownerRow = new QHBoxLayout;
    ownerRow->addWidget(new QLabel(QStringLiteral("所属采集页:"), page));
    ownerRow->addWidget(spfrompage2);
    ownerRow->addStretch(1);
    layout->addLayout(ownerRow);

    subpageRL2 = lineMemo(page, QStringLiteral("subpageRL2"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("当前网址分解"), true), nullptr,
                                  {tagButton(page, QStringLiteral("TB6"), QStringLiteral("分页地址")),
                                   testButton(page, QStringLiteral("TB6_1"))},
                                  subpageRL2));

    subpagestart = counterEdit(page, QStringLiteral("subpagestart"));
    subpageend = counterEdit(page, QStringLiteral("subpageend"));
    subpagestep = new WideNumberEdit({.minimum = 1, .maximum = 999999999999999, .blank = 1}, page);
    subpagestep->setObjectName(QStringLiteral("subpagestep"));
    // Wide enough for the largest step, 15 digits, with the frame's margins.
    subpagestep->setFixedWidth(subpagestep->fontMetrics().horizontalAdvance(QString(15, u'9')) + 16);
    m_window.bind(subpagestep, QStringLiteral("subpagestep"));
    auto *counterRow = new QHBoxLayout;
    counterRow->addWidget(new QLabel(QStringLiteral("分页增量:"), page));
    counterRow->addWidget(new QLabel(QStringLiteral("起始编号"), page));
    counterRow->addWidget(subpagestart);
    counterRow->addWidget(new QLabel(QStringLiteral("结束编号"), page));
    counterRow->addWidget(subpageend);
    counterRow->addWidget(new QLabel(QStringLiteral("步长"), page));
    counterRow->addWidget(subpagestep);
    counterRow->addStretch(1);
    layout->addLayout(counterRow);

    subpageurl2 = lineMemo(page, QStringLiteral("subpageurl2"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("分页网址合成"), true), nullptr,
                                  {tagButton(page, QStringLiteral("TB7"), QStringLiteral("分页地址")),
                                   testButton(page, QStringLiteral("TB7_1"))},
                                  subpageurl2));

    subpagecode = new QLineEdit(page);
    subpagecode->setObjectName(QStringLiteral("subpagecode"));
    // The stored number belongs to the caption, not to the position: here the first choice stores
    // 1, while in the last-page group below the first choice stores 0.
    spcodevalid = new RadioGroupField(
        QString(), {{QStringLiteral("有效页"), 1}, {QStringLiteral("无效页"), 0}}, page, Qt::Horizontal);
    spcodevalid->setObjectName(QStringLiteral("spcodevalid"));
    spcodevalid->setFlat(true);
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("分页特征码"), true), nullptr,
                                  {spcodevalid}, subpagecode));

    subpageendcode = new QLineEdit(page);
    subpageendcode->setObjectName(QStringLiteral("subpageendcode"));
    spendcodevalid = new RadioGroupField(
        QString(), {{QStringLiteral("非尾页"), 0}, {QStringLiteral("是尾页"), 1}}, page, Qt::Horizontal);
    spendcodevalid->setObjectName(QStringLiteral("spendcodevalid"));
    spendcodevalid->setFlat(true);
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("尾页特征码")), nullptr, {spendcodevalid},
                                  subpageendcode));
    layout->addStretch(1);

    // The column name is taken from the object name, so renaming one of these widgets would bind
    // it to a different column.
    for (QWidget *field :
         std::initializer_list<QWidget *>{subpageRL2, subpageurl2, subpagecode, subpageendcode})
        m_window.bind(field, field->objectName());
    m_window.bind(spcodevalid, QStringLiteral("spcodevalid"));
    m_window.bind(spendcodevalid, QStringLiteral("spendcodevalid"));
    for (QWidget *field :
         std::initializer_list<QWidget *>{subpageRL2, subpageurl2, subpagecode, subpageendcode, subpagestep})
        m_window.onUserEdit(field, [this] { m_window.markListChanged(); });
    // If two lines u1 and u2 are pasted into the memo, u1 remains once the field is left.
    keepFirstLineOnExit(m_window, subpageRL2);
    keepFirstLineOnExit(m_window, subpageurl2);
}

void CjPaging::buildCollect()
{
    QWidget *page = m_window.page(CjPage::PagingCollect);
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->setSpacing(4);

    layout->addLayout(CjCheckedFields::switchHeader(
        subpageflag1, helpIcon(page, QStringLiteral("help_subpage1"), CjOptionHelp::pagingCollect())));

    spfrompage1 = pageNameBox(page, QStringLiteral("spfrompage1"));
    subpagemax = new WideNumberEdit({.minimum = 2, .maximum = 2000, .blank = 2}, page);
    subpagemax->setObjectName(QStringLiteral("subpagemax"));
    subpagemax->setFixedWidth(NumberWidth);
    auto *ownerRow = new QHBoxLayout;
    ownerRow->addWidget(new QLabel(QStringLiteral("所属采集页:"), page));
    ownerRow->addWidget(spfrompage1);
    ownerRow->addSpacing(24);
    ownerRow->addWidget(new QLabel(QStringLiteral("最大分页数:"), page));
    ownerRow->addWidget(subpagemax);
    ownerRow->addStretch(1);
    layout->addLayout(ownerRow);

    RLpage = ruleMemo(page, QStringLiteral("RLpage"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("分页区域规则")), nullptr,
                                  {tagButton(page, QStringLiteral("TB8"), QStringLiteral("区域标记")),
                                   testButton(page, QStringLiteral("TB8_1"))}));
    // Both rule memos get stretch 1, so they share the spare height of the page equally.
    layout->addWidget(RLpage, 1);

    RLpageurl = ruleMemo(page, QStringLiteral("RLpageurl"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("分页分析规则")), nullptr,
                                  {tagButton(page, QStringLiteral("TB9"), QStringLiteral("分页地址")),
                                   testButton(page, QStringLiteral("TB9_1"))}));
    layout->addWidget(RLpageurl, 1);

    URLpage = lineMemo(page, QStringLiteral("URLpage"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("分页网址合成")), nullptr,
                                  {tagButton(page, QStringLiteral("TB10"), QStringLiteral("分页地址")),
                                   testButton(page, QStringLiteral("TB10_1"))},
                                  URLpage));

    m_window.bind(subpagemax, QStringLiteral("subpagemax"));
    for (QPlainTextEdit *memo : {RLpage, RLpageurl, URLpage})
        m_window.bind(memo, memo->objectName());
    for (QWidget *field : std::initializer_list<QWidget *>{subpagemax, RLpage, RLpageurl, URLpage})
        m_window.onUserEdit(field, [this] { m_window.markListChanged(); });
    // These two memos may hold rules of several lines, so they get the tag check with trimming,
    // whereas URLpage below is cut to its first line.
    checkTagsOnExit(m_window, RLpage, 0, RuleTagFault, true);
    checkTagsOnExit(m_window, RLpageurl, 0, RuleTagFault, true);
    keepFirstLineOnExit(m_window, URLpage);
}

// Stored 1 brings the collect page forward; 2, 0, null or no rule at all brings the logic page.
// hasRule() is asked first, so no column is read without a rule. The tab widget is looked up by
// its object name at each call, and nothing happens if none has that name.
void CjPaging::subpage_init()
{
    auto *tabs = m_window.findChild<QTabWidget *>(QStringLiteral("pcsubpage"));
    const bool collect = m_window.hasRule() &&
                         m_window.value(QStringLiteral("subpageflag")).toInt() == PagingModeField::Collect;
    if (tabs)
        tabs->setCurrentWidget(m_window.page(collect ? CjPage::PagingCollect : CjPage::PagingLogic));
}

// Refills both boxes even when just one is being opened. If their lists differed, a name picked in
// one could turn up as an unmatched name in the other. Both boxes must have been built, as neither
// pointer is tested.
void CjPaging::spfrompage_init()
{
    const QStringList names = m_window.pageNames();
    RuleEditorFrame::ProgrammaticChange refill(m_window);
    spfrompage2->setNames(names);
    spfrompage1->setNames(names);
}
