/*
 * Builds the list settings of a collection rule on two pages of the editor window and binds each
 * input to a column of the rule row. Loading and storing go through these bindings, so the class
 * has no code of its own for them. What it adds is behaviour around the fields: the count box
 * follows the check box, edits to the order, addresses and rules report the list as changed, and
 * leaving a memo checks or tidies its text. The window's pages must exist, with their vertical
 * layouts, before this is constructed.
 */
#include "windows/rulecj/cjlistsettings.h"

#include "gui/editorwindows.h"
#include "gui/frm_editor.h"
#include "gui/rowfields.h"
#include "gui/widenumberedit.h"
#include "windows/rulecj/cjlisthelp.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CjPageKit;

namespace {
constexpr int NumberWidth = 64;
} // namespace

CjListSettings::CjListSettings(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    buildCounts();
    buildListPage();
}

void CjListSettings::buildCounts()
{
    QWidget *area = m_window.page(CjPage::BaseRight);

    auto *counts = new QGroupBox(QStringLiteral("主列表页采集条目数量"), area);
    auto *countRow = new QHBoxLayout(counts);
    getall = new QCheckBox(QStringLiteral("全部"), counts);
    getall->setObjectName(QStringLiteral("getall"));
    getall->setToolTip(QStringLiteral("列表中符合条件的文章条目全部采集"));
    // The minimum is 1 because taking all entries is said by the check box, not by a zero.
    getnum = new WideNumberEdit({.minimum = 1, .maximum = 9999, .blank = 1}, counts);
    getnum->setObjectName(QStringLiteral("getnum"));
    getnum->setToolTip(QStringLiteral("限定每次访问列表时的采集数量"));
    getnum->setFixedWidth(NumberWidth);
    countRow->addWidget(getall);
    countRow->addSpacing(12);
    countRow->addWidget(new QLabel(QStringLiteral("指定数量:"), counts));
    countRow->addWidget(getnum);
    countRow->addStretch(1);

    auto *lengthRow = new QHBoxLayout;
    len_t = new WideNumberEdit({.minimum = 0, .maximum = 99999, .blank = 0}, area);
    len_t->setObjectName(QStringLiteral("len_t"));
    lentl = new WideNumberEdit({.minimum = 1, .maximum = 99999, .blank = 1}, area);
    lentl->setObjectName(QStringLiteral("lentl"));
    lengthRow->addWidget(new QLabel(QStringLiteral("列表标题字数范围:"), area));
    // The label after each box depends on which one it is, so the row reads: caption, len_t, "至",
    // lentl, "字".
    for (WideNumberEdit *number : {len_t, lentl}) {
        number->setFixedWidth(NumberWidth);
        lengthRow->addWidget(number);
        lengthRow->addWidget(new QLabel(number == len_t ? QStringLiteral("至") : QStringLiteral("字"), area));
    }
    lengthRow->addStretch(1);

    sort = new RadioGroupField(
        QStringLiteral("主列表页采集顺序"),
        {{QStringLiteral("自下向上"), 0}, {QStringLiteral("自上向下"), 1}, {QStringLiteral("随机乱序"), 2}},
        area, Qt::Horizontal);
    sort->setObjectName(QStringLiteral("sort"));
    sort->setToolTip(
        QStringLiteral("多数网站的文章列表新文章在上，建议选择“自下向上”，采集后按原网站的发布顺序发布；"
                       "\n“随机乱序”不按列表顺序采集"));

    // Unchecked cast, so the page must already carry a QVBoxLayout; buildListPage relies on the
    // same.
    auto *layout = static_cast<QVBoxLayout *>(area->layout());
    layout->addWidget(counts);
    layout->addLayout(lengthRow);
    layout->addWidget(sort);

    // The strings are column names of the rule row and must match it exactly. They equal the
    // object names, but it is this argument that ties a field to its column.
    m_window.bind(getall, QStringLiteral("getall"));
    m_window.bind(getnum, QStringLiteral("getnum"));
    m_window.bind(len_t, QStringLiteral("len_t"));
    m_window.bind(lentl, QStringLiteral("lentl"));
    m_window.bind(sort, QStringLiteral("sort"));
    // toggled also fires when code changes the box, so a newly loaded row updates the number
    // field. It stays silent when the value does not change, and a direct call to base_init covers
    // that case.
    connect(getall, &QCheckBox::toggled, this, &CjListSettings::base_init);
    // Of the settings on this page, only the order reports the list as changed; the counts and
    // title lengths are just bound.
    m_window.onUserEdit(sort, [this] { m_window.markListChanged(); });
}

void CjListSettings::buildListPage()
{
    QWidget *page = m_window.page(CjPage::ListMain);
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->setSpacing(3);

    Urllist = ruleMemo(page, QStringLiteral("Urllist"));
    btn_autolist = new QPushButton(QStringLiteral("添加自动列表"), page);
    btn_autolist->setObjectName(QStringLiteral("btn_autolist"));
    btn_autolist->setAutoDefault(false);
    // The address list has no tag or test button; its one extra is the button that composes an
    // automatic list.
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("列表网址"), true),
                                  helpIcon(page, QStringLiteral("help_Urllist"), CjListHelp::listUrls()),
                                  {btn_autolist}));
    layout->addWidget(Urllist, 3);

    RLlist = ruleMemo(page, QStringLiteral("RLlist"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("列表区域规则")),
                                  helpIcon(page, QStringLiteral("help_RLlist"), CjListHelp::listArea()),
                                  {tagButton(page, QStringLiteral("TB2"), QStringLiteral("区域标记")),
                                   testButton(page, QStringLiteral("TB2_1"))}));
    layout->addWidget(RLlist, 2);

    RLlisttitle = ruleMemo(page, QStringLiteral("RLlisttitle"));
    layout->addLayout(
        fieldHeader(fieldCaption(page, QStringLiteral("列表分析规则"), true),
                    helpIcon(page, QStringLiteral("help_RLlisttitle"), CjListHelp::listAnalysis()),
                    {tagButton(page, QStringLiteral("TB3"), QStringLiteral("页面地址")),
                     testButton(page, QStringLiteral("TB3_1"))}));
    layout->addWidget(RLlisttitle, 3);

    Urlfile = lineMemo(page, QStringLiteral("Urlfile"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("网址合成")),
                                  helpIcon(page, QStringLiteral("help_Urlfile"), CjListHelp::urlTemplate()),
                                  {tagButton(page, QStringLiteral("TB4"), QStringLiteral("页面地址")),
                                   testButton(page, QStringLiteral("TB4_1"))},
                                  Urlfile));

    // Each memo is paired with its column name, so binding and change reporting stay the same for
    // all four. A memo added to this page needs an entry here to be stored with the rule.
    for (const auto &[memo, column] :
         {std::pair{Urllist, "Urllist"}, std::pair{RLlist, "RLlist"}, std::pair{RLlisttitle, "RLlisttitle"},
          std::pair{Urlfile, "Urlfile"}}) {
        m_window.bind(memo, QString::fromLatin1(column));
        m_window.onUserEdit(memo, [this] { m_window.markListChanged(); });
    }
    // The last argument turns on trimming, so blank lines around the addresses go when the user
    // leaves the field. The two rule memos are checked without it, and their outer whitespace
    // stays as typed.
    checkTagsOnExit(m_window, Urllist, 0, RuleTagFault, true);
    checkTagsOnExit(m_window, RLlist, 0, RuleTagFault);
    checkTagsOnExit(m_window, RLlisttitle, 0, RuleTagFault);
    // The template gets no tag check; it is cut down to a single line instead.
    keepFirstLineOnExit(m_window, Urlfile);
    connect(btn_autolist, &QPushButton::clicked, this, &CjListSettings::addAutoList);
}

void CjListSettings::base_init()
{
    // The number is only disabled, not cleared, so it comes back when the check box is cleared.
    getnum->setEnabled(!getall->isChecked());
}

void CjListSettings::addAutoList()
{
    // No address means nothing was composed, and the memo stays untouched.
    const std::optional<QString> address = EditRuleText(&m_window, 3);
    if (!address)
        return;
    // A new line at the end, through the memo's cursor so the user can undo it.
    QTextCursor cursor(Urllist->document());
    // This is a cursor of its own on the document, so the address goes to the end wherever the
    // user's caret stands.
    cursor.movePosition(QTextCursor::End);
    // A break is added only when the last line has text. "a" becomes "a", break, address; "a" with
    // a break already after it gets the address directly; an empty memo starts with the address.
    if (!Urllist->toPlainText().isEmpty() && !Urllist->toPlainText().endsWith(u'\n'))
        cursor.insertText(QStringLiteral("\n"));
    // The address is converted to its shown form first, since the memo holds displayed text.
    cursor.insertText(RowFieldDelegate::shownText(*address));
}
