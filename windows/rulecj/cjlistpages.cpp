/*
 * Lets the user edit the chain of list pages level by level. listpages_init parses the window's
 * CjListPages text into m_model and fills the list, selecting a row makes showPage copy that page
 * into the panel, and listpages_save carries the panel back through the model into the window's
 * text. Adding and deleting also go through the model and then store the text again. Because
 * listpages_init rebuilds everything from the stored text, whatever should survive it must be
 * stored first.
 */
#include "windows/rulecj/cjlistpages.h"

#include "engine/platform/prompts.h"
#include "gui/editorwindows.h"
#include "gui/rowfields.h"
#include "gui/widenumberedit.h"
#include "windows/rulecj/cjlisthelp.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CjPageKit;

namespace {
// NameCharactersMessage lists these same characters for the user, so the two constants have to
// change together.
const QString NameCharacters = QStringLiteral("<>=[]/@%'\"");
const QString NameCharactersMessage = QStringLiteral("名称不能含有“< > [ ] = / @ % ' \"”等符号");
constexpr int NameLimit = 20;
constexpr int ListWidth = 150;
} // namespace

CjListPagesEditor::CjListPagesEditor(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    build();
}

void CjListPagesEditor::build()
{
    QWidget *page = m_window.page(CjPage::ListLevels);
    auto *columns = new QHBoxLayout;
    // The cast is unchecked: the window must have given this page a QVBoxLayout.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    Llistpages = new QListWidget(page);
    Llistpages->setObjectName(QStringLiteral("Llistpages"));
    Llistpages->setFixedWidth(ListWidth);
    btn_addlistpage = new QPushButton(QStringLiteral("增加列表页"), page);
    btn_addlistpage->setObjectName(QStringLiteral("btn_addlistpage"));
    btn_dellistpage = new QPushButton(QStringLiteral("删除列表页"), page);
    btn_dellistpage->setObjectName(QStringLiteral("btn_dellistpage"));
    left->addWidget(Llistpages, 1);
    left->addWidget(btn_addlistpage);
    left->addWidget(btn_dellistpage);
    columns->addLayout(left);

    panlistpage = new QWidget(page);
    panlistpage->setObjectName(QStringLiteral("panlistpage"));
    auto *panel = new QVBoxLayout(panlistpage);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(3);
    columns->addWidget(panlistpage, 1);

    auto *nameRow = new QHBoxLayout;
    listpagename = new QLineEdit(panlistpage);
    listpagename->setObjectName(QStringLiteral("listpagename"));
    listpagename->setMaxLength(NameLimit);
    listpagename->setToolTip(QStringLiteral("输入易于记忆识别的页面名称"));
    // Zero is a valid count here and means all entries, unlike the main list page, where a
    // separate check box says so and the number starts at 1.
    listpagenum = new WideNumberEdit({.minimum = 0, .maximum = 99999, .blank = 0}, panlistpage);
    listpagenum->setObjectName(QStringLiteral("listpagenum"));
    listpagenum->setFixedWidth(64);
    listpagenum->setToolTip(
        QStringLiteral("从当前列表页采集下级页面网址数量，0为全部采集符合列表分析规则的条目"));
    nameRow->addWidget(new QLabel(QStringLiteral("页面名称"), panlistpage));
    nameRow->addWidget(listpagename, 1);
    nameRow->addSpacing(8);
    nameRow->addWidget(new QLabel(QStringLiteral("采集条目数量:"), panlistpage));
    nameRow->addWidget(listpagenum);
    nameRow->addWidget(new QLabel(QStringLiteral("(0为全部)"), panlistpage));
    panel->addLayout(nameRow);

    // The numbers beside the captions equal the button positions 0, 1 and 2, and they match those
    // of the main list page's order field.
    listpagesort = new RadioGroupField(
        QStringLiteral("采集顺序"),
        {{QStringLiteral("自下向上"), 0}, {QStringLiteral("自上向下"), 1}, {QStringLiteral("随机乱序"), 2}},
        panlistpage, Qt::Horizontal);
    listpagesort->setObjectName(QStringLiteral("listpagesort"));
    panel->addWidget(listpagesort);

    listpagerange = ruleMemo(panlistpage, QStringLiteral("listpagerange"));
    // The tag and test buttons start disabled and are not kept as members, so their object names
    // are the way to find them later.
    panel->addLayout(
        fieldHeader(fieldCaption(panlistpage, QStringLiteral("列表区域规则")),
                    helpIcon(panlistpage, QStringLiteral("help_Mrange"), CjListHelp::levelArea()),
                    {tagButton(panlistpage, QStringLiteral("TB_Mrange"), QStringLiteral("区域标记"), false),
                     testButton(panlistpage, QStringLiteral("btn_TestMrange"))}));
    panel->addWidget(listpagerange, 2);

    listpagefx = ruleMemo(panlistpage, QStringLiteral("listpagefx"));
    panel->addLayout(
        fieldHeader(fieldCaption(panlistpage, QStringLiteral("列表分析规则"), true),
                    helpIcon(panlistpage, QStringLiteral("help_Mlistfx"), CjListHelp::levelAnalysis()),
                    {tagButton(panlistpage, QStringLiteral("TB_Mlistfx"), QStringLiteral("页面地址"), false),
                     testButton(panlistpage, QStringLiteral("btn_TestMlistfx"))}));
    panel->addWidget(listpagefx, 3);

    listpageurl = lineMemo(panlistpage, QStringLiteral("listpageurl"));
    // The memo is handed to fieldHeader as the field, so it sits in the caption row itself and not
    // below it like the two rule memos.
    panel->addLayout(
        fieldHeader(fieldCaption(panlistpage, QStringLiteral("网址合成")),
                    helpIcon(panlistpage, QStringLiteral("help_Mlisturl"), CjListHelp::urlTemplate()),
                    {tagButton(panlistpage, QStringLiteral("TB_Mlisturl"), QStringLiteral("页面地址"), false),
                     testButton(panlistpage, QStringLiteral("btn_TestMlisturl"))},
                    listpageurl));

    btn_savelistpage = new QPushButton(QStringLiteral("保存"), panlistpage);
    btn_savelistpage->setObjectName(QStringLiteral("btn_savelistpage"));
    btn_savelistpage->setAutoDefault(false);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(btn_savelistpage);
    panel->addLayout(saveRow);

    // This fires for selection by code as well as by the user, and addPage relies on that to fill
    // the panel.
    connect(Llistpages, &QListWidget::currentRowChanged, this, &CjListPagesEditor::showPage);
    connect(btn_addlistpage, &QPushButton::clicked, this, &CjListPagesEditor::addPage);
    connect(btn_dellistpage, &QPushButton::clicked, this, &CjListPagesEditor::deletePage);
    connect(btn_savelistpage, &QPushButton::clicked, this, &CjListPagesEditor::listpages_save);
    // textEdited is silent for setText and clear, so filling the panel or emptying a refused name
    // does not run the check again.
    connect(listpagename, &QLineEdit::textEdited, this, &CjListPagesEditor::nameEdited);
    // The flag tells levelEdited whether rule text was touched. Number and order pass false, so
    // saving them alone does not report the list as changed.
    m_window.onUserEdit(listpagenum, [this] { levelEdited(false); });
    m_window.onUserEdit(listpagesort, [this] { levelEdited(false); });
    for (QPlainTextEdit *memo : {listpagerange, listpagefx, listpageurl})
        m_window.onUserEdit(memo, [this] { levelEdited(true); });
    checkTagsOnExit(m_window, listpagerange, 0, RuleTagFault);
    checkTagsOnExit(m_window, listpagefx, 0, RuleTagFault);
    keepFirstLineOnExit(m_window, listpageurl);
}

void CjListPagesEditor::listpages_init()
{
    // The guard lives until the end of the function, so the clearing of the fields below is
    // covered as well as the list.
    RuleEditorFrame::ProgrammaticChange loading(m_window);
    // The model is read anew from the window's text, which drops whatever it held that was not
    // stored.
    m_model.setText(m_window.CjListPages);
    {
        // Rebuilding the list can change its current row. Blocking the signal keeps showPage from
        // running while the rows are being replaced, and the braces end the block once the list is
        // complete.
        const QSignalBlocker quiet(Llistpages);
        Llistpages->clear();
        Llistpages->addItems(m_model.names());
    }
    for (QPlainTextEdit *memo : {listpagerange, listpagefx, listpageurl})
        memo->clear();
    listpagename->clear();
    btn_dellistpage->setEnabled(false);
    btn_savelistpage->setEnabled(false);
    panlistpage->setEnabled(false);
    m_rulesEdited = false;
}

int CjListPagesEditor::selectedLevel() const
{
    return Llistpages->currentRow();
}

void CjListPagesEditor::showPage(int index)
{
    // When the model has no page for the index, the panel and buttons stay as they are.
    const std::optional<TListPage> page = m_model.page(index);
    if (!page)
        return;
    RuleEditorFrame::ProgrammaticChange loading(m_window);
    panlistpage->setEnabled(true);
    listpagename->setText(page->name);
    listpagesort->setIndex(page->sort);
    listpagenum->setValue(page->num);
    // Rule texts pass through shownText here and through storedText in listpages_save. The two
    // belong together, so a new text field needs both.
    listpagerange->setPlainText(RowFieldDelegate::shownText(page->range));
    listpagefx->setPlainText(RowFieldDelegate::shownText(page->fx));
    listpageurl->setPlainText(RowFieldDelegate::shownText(page->url));
    btn_dellistpage->setEnabled(m_model.isLast(index));
    btn_savelistpage->setEnabled(true);
    // The fields now equal the stored page, so rule edits are counted from here.
    m_rulesEdited = false;
}

void CjListPagesEditor::storeText()
{
    // Writes the whole chain, not just the selected page, so the window's text matches the model
    // after each call.
    m_window.CjListPages = m_model.text();
}

bool CjListPagesEditor::listpages_save()
{
    const int index = Llistpages->currentRow();
    // With nothing selected there is nothing to save, and that counts as success, so a caller that
    // saves before going on is not held up.
    if (index < 0)
        return true;
    TListPage fields;
    fields.name = listpagename->text();
    // A negative index, which means no order is chosen, is stored as 0, the bottom-up order.
    fields.sort = std::max(listpagesort->index(), 0);
    fields.num = int(listpagenum->value());
    fields.range = RowFieldDelegate::storedText(listpagerange->toPlainText());
    fields.fx = RowFieldDelegate::storedText(listpagefx->toPlainText());
    fields.url = RowFieldDelegate::storedText(listpageurl->toPlainText());
    // The model judges the fields before anything reaches the window. On a fault the function
    // leaves ahead of storeText, so CjListPages keeps its former text and the panel keeps what the
    // user typed for correction.
    if (const std::optional<ListPagesModel::SaveFault> fault = m_model.save(index, fields)) {
        m_window.setSaveOk(false);
        prompts().information(fault->message);
        listpagename->setFocus(Qt::OtherFocusReason);
        return false;
    }
    storeText();
    // List rows and model pages share their index, so the caption of the same row takes the saved
    // name.
    Llistpages->item(index)->setText(fields.name);
    btn_dellistpage->setEnabled(false);
    btn_savelistpage->setEnabled(false);
    // Only edits to the range, analysis or address text report the list as changed; a new name,
    // count or order just marks the rule as changed below. The flag must be read before it is
    // reset.
    if (m_rulesEdited)
        m_window.markListChanged();
    m_rulesEdited = false;
    m_window.markChanged();
    // The save button was disabled a moment ago and cannot keep the focus, so it goes to the next
    // step, applying the rule.
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
    return true;
}

void CjListPagesEditor::addPage()
{
    // The reload below reads the stored text, so edits still in the panel have to be saved before
    // it or they are lost. If the save is refused, they are dropped.
    if (Llistpages->currentRow() >= 0)
        listpages_save(); // its message, if any, is shown; the new page comes all the same
    // Besides reloading, this leaves no row selected, so selecting the new row below is a real
    // change and emits the signal.
    listpages_init();
    const int index = m_model.addPage();
    // The new page is in CjListPages from here on, even if the user never presses the save button
    // for it.
    storeText();
    Llistpages->addItem(m_model.names().value(index));
    // Triggers showPage, which enables the panel and fills it with the new page's values.
    Llistpages->setCurrentRow(index);
    m_window.markChanged();
}

void CjListPagesEditor::deletePage()
{
    const int index = Llistpages->currentRow();
    if (index < 0) {
        prompts().information(QStringLiteral("没有选择要删除的页面"));
        return;
    }
    // The text is stored only if the model did delete the page. The reload that follows clears the
    // selection in both cases and discards unsaved edits in the panel.
    if (m_model.deleteLastPage(index))
        storeText();
    listpages_init();
    m_window.markChanged();
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
}

void CjListPagesEditor::nameEdited(const QString &text)
{
    // One listed character is enough to empty the whole name: "新闻/体育" contains "/", so the message
    // appears and the field is cleared.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return NameCharacters.contains(c); })) {
        prompts().information(NameCharactersMessage);
        listpagename->clear();
    }
    btn_savelistpage->setEnabled(true);
}

// m_rulesEdited is only ever raised here, so a later change of count or order does not hide an
// earlier rule edit. It falls back when a page is shown or saved, or the list is reloaded.
void CjListPagesEditor::levelEdited(bool rules)
{
    btn_savelistpage->setEnabled(true);
    m_window.markChanged();
    if (rules)
        m_rulesEdited = true;
}
