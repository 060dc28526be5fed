/*
 * Edits the collection pages of a rule, which live as working data in the window's CjPageConfig.
 * Showing a page copies it from there into the fields; pages_save copies the fields back, and
 * configs_save is the separate step that stores the result. Most commands follow that order, then
 * refresh the page choice of the data-item page, held in m_items, so that both pages agree on
 * names and positions. List rows serve directly as page indexes, so the list is rebuilt whenever
 * pages are added, removed or moved.
 */
#include "windows/rulecj/cjcollectpages.h"

#include "engine/platform/prompts.h"
#include "gui/exitchecks.h"
#include "gui/rowfields.h"
#include "gui/tagediting.h"
#include "windows/rulecj/cjdataitems.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/cjpageshelp.h"
#include "windows/rulecj/cjsaving.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace CjPageKit;

namespace {

constexpr int NameLimit = 20;
constexpr int ListWidth = 150;
const QString PageRuleFault = QStringLiteral("数据项采集规则标记使用错误，请修改");

} // namespace

CjCollectPages::CjCollectPages(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    build();
}

CjPageConfigModel CjCollectPages::pages() const
{
    // A fresh model is made for each call, and changes made through it last because they land in
    // the window's CjPageConfig. Nothing here keeps a model, so none can go stale.
    return CjPageConfigModel(m_window.CjPageConfig);
}

void CjCollectPages::build()
{
    QWidget *page = m_window.page(CjPage::Pages);
    auto *columns = new QHBoxLayout;
    static_cast<QVBoxLayout *>(page->layout())->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    left->setSpacing(3);
    Lpages = new QListWidget(page);
    Lpages->setObjectName(QStringLiteral("Lpages"));
    Lpages->setFixedWidth(ListWidth);
    btn_addpage = pushButton(page, QStringLiteral("btn_addpage"), QStringLiteral("增加采集页"));
    btn_delpage = pushButton(page, QStringLiteral("btn_delpage"), QStringLiteral("删除采集页"));
    btn_pageup = pushButton(page, QStringLiteral("btn_pageup"), QStringLiteral("上移"));
    btn_pagedown = pushButton(page, QStringLiteral("btn_pagedown"), QStringLiteral("下移"));
    left->addLayout(fieldHeader(new QLabel(QStringLiteral("采集页面:"), page),
                                helpIcon(page, QStringLiteral("help_pages"), CjPagesHelp::pages())));
    left->addWidget(Lpages, 1);
    auto *buttons = new QGridLayout;
    buttons->setSpacing(2);
    buttons->addWidget(btn_addpage, 0, 0, 1, 2);
    buttons->addWidget(btn_delpage, 1, 0, 1, 2);
    buttons->addWidget(btn_pageup, 2, 0);
    buttons->addWidget(btn_pagedown, 2, 1);
    left->addLayout(buttons);
    columns->addLayout(left);

    auto *right = new QVBoxLayout;
    right->setSpacing(3);
    pagesname = new QLineEdit(page);
    pagesname->setObjectName(QStringLiteral("pagesname"));
    pagesname->setMaxLength(NameLimit);
    pagesname->setToolTip(QStringLiteral("输入易于记忆识别的页面名称"));
    btn_savepage = pushButton(page, QStringLiteral("btn_savepage"), QStringLiteral("保存"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("页面名称"), page));
    nameRow->addWidget(pagesname, 1);
    nameRow->addWidget(btn_savepage);
    right->addLayout(nameRow);

    panpage = new QWidget(page);
    panpage->setObjectName(QStringLiteral("panpage"));
    auto *panel = new QVBoxLayout(panpage);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(3);
    pagesrule = ruleMemo(panpage, QStringLiteral("pagesrule"));
    panel->addLayout(fieldHeader(fieldCaption(panpage, QStringLiteral("下级页面网址规则")), nullptr,
                                 {tagButton(panpage, QStringLiteral("TB11"), QStringLiteral("页面地址")),
                                  testButton(panpage, QStringLiteral("TB11_1"))}));
    panel->addWidget(pagesrule, 3);
    pagesurl = lineMemo(panpage, QStringLiteral("pagesurl"));
    panel->addLayout(fieldHeader(fieldCaption(panpage, QStringLiteral("下级页面网址合成"), true), nullptr,
                                 {tagButton(panpage, QStringLiteral("TB12"), QStringLiteral("页面地址")),
                                  testButton(panpage, QStringLiteral("TB12_1"))},
                                 pagesurl));
    Lpageitems = new QListWidget(panpage);
    Lpageitems->setObjectName(QStringLiteral("Lpageitems"));
    panel->addWidget(new QLabel(QStringLiteral("本页采集数据项:"), panpage));
    panel->addWidget(Lpageitems, 2);
    right->addWidget(panpage, 1);
    columns->addLayout(right, 1);

    connect(Lpages, &QListWidget::currentRowChanged, this, &CjCollectPages::showPage);
    connect(Lpages, &QListWidget::itemDoubleClicked, this,
            [this] { m_window.pageControl()->setCurrentWidget(m_window.page(CjPage::Items)); });
    connect(Lpageitems, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // The list position of the clicked name is passed on as the item's number within the page,
        // so Lpageitems must keep the order of itemNames.
        if (m_items && selectedPage() >= 0)
            m_items->showItemOf(selectedPage(), Lpageitems->row(item));
    });
    connect(btn_addpage, &QPushButton::clicked, this, &CjCollectPages::addPage);
    connect(btn_delpage, &QPushButton::clicked, this, &CjCollectPages::deletePage);
    connect(btn_pageup, &QPushButton::clicked, this, [this] { movePage(-1); });
    connect(btn_pagedown, &QPushButton::clicked, this, [this] { movePage(1); });
    connect(btn_savepage, &QPushButton::clicked, this, &CjCollectPages::saveClicked);
    refuseCharacters(pagesname, PageItemNameCharacters, PageNameCharactersMessage, false);
    for (QWidget *field : {static_cast<QWidget *>(pagesname), static_cast<QWidget *>(pagesrule),
                           static_cast<QWidget *>(pagesurl)})
        m_window.onUserEdit(field, [this] { pageEdited(); });
    checkOnExit(pagesrule, false);
    // The address memo is cut to its first line when it is left; the rule memo above keeps all its
    // lines.
    checkOnExit(pagesurl, true);
}

int CjCollectPages::selectedPage() const
{
    return Lpages->currentRow();
}

void CjCollectPages::cjySwitchEnable(bool enable)
{
    panpage->setEnabled(enable);
    pagesname->setEnabled(enable);
}

// Rebuilds the list and ends with no page selected and the fields empty and disabled. Callers that
// want a page shown select it afterwards.
void CjCollectPages::pages_init()
{
    RuleEditorFrame::ProgrammaticChange loading(m_window);
    pages().ensurePage();
    {
        const QSignalBlocker quiet(Lpages);
        Lpages->clear();
        Lpages->addItems(pages().pageNames());
        // With the selection at -1, a later setCurrentRow always counts as a change and runs
        // showPage, even for the row that was current before the rebuild.
        Lpages->setCurrentRow(-1);
    }
    if (m_items)
        m_items->refreshPageChoice();
    Lpageitems->clear();
    pagesname->clear();
    pagesrule->clear();
    pagesurl->clear();
    btn_delpage->setEnabled(false);
    btn_savepage->setEnabled(false);
    cjySwitchEnable(false);
}

void CjCollectPages::showPage(int index)
{
    // Losing the selection leaves the fields as they are; pages_init is what empties them.
    if (index < 0)
        return;
    {
        // The guard covers the filling of the fields, so that it is not taken for typing, and ends
        // with this block, before the data-item page is told to switch.
        RuleEditorFrame::ProgrammaticChange loading(m_window);
        const TPageDef page = pages().page(index);
        pagesname->setText(page.name);
        pagesrule->setPlainText(RowFieldDelegate::shownText(page.rule));
        pagesurl->setPlainText(RowFieldDelegate::shownText(page.urlrule));
        refreshItemNames();
        cjySwitchEnable(true);
        btn_delpage->setEnabled(true);
        // Saving is available as soon as a page is shown, and movePage relies on this state to
        // decide whether to store the fields first.
        btn_savepage->setEnabled(true);
    }
    if (m_items)
        m_items->choosePage(index);
}

void CjCollectPages::refreshItemNames()
{
    Lpageitems->clear();
    if (selectedPage() >= 0)
        Lpageitems->addItems(pages().itemNames(selectedPage()));
}

// Copies the fields into the working pages only; storing them in the row is left to the caller.
// With no page selected there is nothing to save, which counts as success.
std::optional<CjFault> CjCollectPages::pages_save()
{
    const int index = selectedPage();
    if (index < 0)
        return std::nullopt;
    // storedText reverses the shownText conversion that showPage applied, so the rule goes back in
    // its stored form.
    if (std::optional<CjFault> fault =
            pages().savePage(index, pagesname->text(), RowFieldDelegate::storedText(pagesrule->toPlainText()),
                             RowFieldDelegate::storedText(pagesurl->toPlainText()))) {
        m_window.setSaveOk(false);
        return fault;
    }
    // The label comes from the working pages, so the list shows the name as it was accepted.
    Lpages->item(index)->setText(pages().pageNames().at(index));
    return std::nullopt;
}

void CjCollectPages::showFault(const CjFault &fault)
{
    // The tab comes forward first so that the name field is in view when its fault is told.
    m_window.pageControl()->setCurrentWidget(m_window.page(CjPage::Pages));
    showFieldFault(pagesname, fault.message, fault.start, fault.length);
}

// Saves the page as one step of a larger save: it does not call configs_save, and false tells the
// caller that the fault has already been shown.
bool CjCollectPages::saveForEnd()
{
    if (const std::optional<CjFault> fault = pages_save()) {
        showFault(*fault);
        return false;
    }
    if (m_items)
        m_items->refreshPageChoice();
    return true;
}

void CjCollectPages::saveClicked()
{
    // The click may have taken the focus from a rule whose exit check is still being answered;
    // saving then would pass over that answer.
    if (m_window.exitChecks()->pending())
        return;
    if (const std::optional<CjFault> fault = pages_save()) {
        showFault(*fault);
        return;
    }
    m_window.configs_save();
    if (m_items)
        m_items->refreshPageChoice();
    // Nothing is left to save until the next edit or the next page shown.
    btn_savepage->setEnabled(false);
    m_window.markChanged();
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
}

void CjCollectPages::addPage()
{
    // A new page waits for "应用" or "确定", as a new item does. Showing it leaves the item being edited,
    // whose edits a page switch would write with the row at once; they are kept in the working pages instead,
    // so that adding a page writes nothing, whatever was added before it.
    if (m_items && !m_items->keepPendingItem())
        return;
    const QString name = pages().nextPageName();
    const int index = pages().addPage(name);
    // The rebuild clears the selection, so the line after it always triggers showPage for the new
    // page, which moves the data-item page along too.
    pages_init();
    Lpages->setCurrentRow(index);
}

void CjCollectPages::deletePage()
{
    const int index = selectedPage();
    // The model decides whether the page may go, and it is asked before the row's label is read or
    // the user is questioned.
    if (const std::optional<QString> refused = pages().pageDeleteFault(index)) {
        prompts().information(*refused);
        return;
    }
    const QString name = Lpages->item(index)->text();
    if (!prompts().question(QStringLiteral("是否删除页面(") + name + QStringLiteral(")？"),
                            QStringLiteral("询问"), Prompts::No))
        return;
    pages().deletePage(index);
    m_window.configs_save();
    pages_init();
    // The page that moved up into the gap is shown, or the new last one: deleting row 2 of three
    // gives min(2, 1) = 1.
    Lpages->setCurrentRow(std::min(index, Lpages->count() - 1));
    m_window.markChanged();
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
}

void CjCollectPages::movePage(int delta)
{
    const int index = selectedPage();
    const int other = index + delta;
    // Without the test on index, moving down with no selection would give -1 + 1 = 0 and look
    // valid. The counts must match because list rows are used as page indexes.
    if (index < 0 || other < 0 || other >= Lpages->count() || Lpages->count() != pages().pageCount())
        return;
    // The fields belong to the page at index and must be stored before the swap; stored afterwards
    // under the same index, they would overwrite the neighbour that has taken its place.
    if (btn_savepage->isEnabled()) {
        if (const std::optional<CjFault> fault = pages_save()) {
            showFault(*fault);
            return;
        }
    }
    pages().movePage(index, delta);
    {
        // The fields already show the moved page, so showPage need not run. Moving row 2 up gives
        // other = 1: the selection goes to 1 and the fields stay as they are.
        const QSignalBlocker quiet(Lpages);
        Lpages->clear();
        Lpages->addItems(pages().pageNames());
        Lpages->setCurrentRow(other);
    }
    m_window.configs_save();
    if (m_items)
        m_items->refreshPageChoice();
    btn_savepage->setEnabled(true);
    m_window.markChanged();
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
}

void CjCollectPages::pageEdited()
{
    btn_savepage->setEnabled(true);
    m_window.markChanged();
}

// Leaving a rule of the page checks its tags (told once for a text, as the rules of the list pages) and
// then stores the page and the row. A page that cannot be stored is told at its name, after the exit.
void CjCollectPages::checkOnExit(QPlainTextEdit *memo, bool firstLineOnly)
{
    // The check outlives this call and needs a place to remember the last text it complained
    // about; each memo gets its own.
    auto reported = std::make_shared<QString>();
    m_window.exitChecks()->add(
        memo, [this, memo, firstLineOnly, reported]() { return leftRule(memo, firstLineOnly, *reported); });
}

std::optional<TagFault> CjCollectPages::leftRule(QPlainTextEdit *memo, bool firstLineOnly, QString &reported)
{
    const QString text = memo->toPlainText();
    if (std::optional<TagFault> fault = TagFaultOf(text, 0, PageRuleFault)) {
        // The first exit with a faulty text returns the fault and stores nothing. Leaving again
        // with the text unchanged falls through to the steps below and stores the page as it
        // stands.
        if (reported != text) {
            reported = text;
            return fault;
        }
    } else {
        // A text that passes clears the memory, so the same mistake made again later is reported
        // again.
        reported.clear();
    }
    // Tidying comes before pages_save, which reads the memo, so the shortened address is what gets
    // stored.
    if (firstLineOnly)
        tidyMemo(m_window, memo, FirstLineTrimmed(text));
    if (selectedPage() < 0)
        return std::nullopt;
    if (const std::optional<CjFault> fault = pages_save()) {
        // A returned fault would be shown at this memo, but this one belongs to the page name, so
        // it is queued and the exit itself counts as passed.
        QMetaObject::invokeMethod(
            this, [this, fault = *fault] { showFault(fault); }, Qt::QueuedConnection);
        return std::nullopt;
    }
    m_window.configs_save();
    if (m_items)
        m_items->refreshPageChoice();
    return std::nullopt;
}
