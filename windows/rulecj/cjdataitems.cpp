/*
 * Keeps a page choice, the item list of that page and one set of edit controls in step with the
 * working page configuration. m_page and m_shown say which page and which list position the
 * controls stand for, and paras_itemsave writes the controls back to just that place, so both must
 * be corrected whenever the list is refilled, moved or cut. The enabled state of btn_saveitem
 * doubles as the mark for unsaved edits. Selections made by code run with signals blocked, unless
 * the selection handler is meant to run, and the follow-up steps are then called by hand. A
 * refused save stops the action and leaves the old item shown.
 */
#include "windows/rulecj/cjdataitems.h"

#include "engine/platform/prompts.h"
#include "gui/exitchecks.h"
#include "windows/rulecj/cjcollectpages.h"
#include "windows/rulecj/cjitemfields.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int ListWidth = 120;

} // namespace

CjDataItems::CjDataItems(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    build();
}

// The model is made anew over the window's CjPageConfig for each call, so nothing here keeps one
// across a change made by another page of the editor.
CjPageConfigModel CjDataItems::pages() const
{
    return CjPageConfigModel(m_window.CjPageConfig);
}

void CjDataItems::build()
{
    QWidget *page = m_window.page(CjPage::Items);
    auto *columns = new QHBoxLayout;
    // The cast needs the window to have given this page a QVBoxLayout.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    left->setSpacing(3);
    curpage = new QComboBox(page);
    curpage->setObjectName(QStringLiteral("curpage"));
    Litems = new QListWidget(page);
    Litems->setObjectName(QStringLiteral("Litems"));
    btn_additem = CjPageKit::pushButton(page, QStringLiteral("btn_additem"), QStringLiteral("增加数据项"));
    btn_delitem = CjPageKit::pushButton(page, QStringLiteral("btn_delitem"), QStringLiteral("删除数据项"));
    btn_itemup = CjPageKit::pushButton(page, QStringLiteral("btn_itemup"), QStringLiteral("上移"));
    btn_itemdown = CjPageKit::pushButton(page, QStringLiteral("btn_itemdown"), QStringLiteral("下移"));
    btn_saveitem = CjPageKit::pushButton(page, QStringLiteral("btn_saveitem"), QStringLiteral("保存"));
    left->addWidget(new QLabel(QStringLiteral("当前采集页:"), page));
    left->addWidget(curpage);
    left->addWidget(Litems, 1);
    auto *buttons = new QGridLayout;
    buttons->setSpacing(2);
    buttons->addWidget(btn_additem, 0, 0);
    buttons->addWidget(btn_delitem, 0, 1);
    buttons->addWidget(btn_itemup, 1, 0);
    buttons->addWidget(btn_itemdown, 1, 1);
    left->addLayout(buttons);
    left->addWidget(btn_saveitem);
    auto *leftArea = new QWidget(page);
    leftArea->setLayout(left);
    leftArea->setFixedWidth(ListWidth + 20);
    left->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(leftArea);

    // The callbacks read m_page, m_shown and m_showGroup when they are called, not now, so
    // setShowGroup may come after construction. itemEdited uses btn_saveitem, which therefore has
    // to exist before the fields are built.
    m_fields = new CjItemFields(m_window, page,
                                {.edited = [this] { itemEdited(); },
                                 .quotableNames =
                                     [this] {
                                         return pages().quotableNames(
                                             m_page, m_shown, false,
                                             m_window.value(QStringLiteral("RLlisttitle")).toString());
                                     },
                                 .groupNames = [this] { return m_window.cleaningGroupNames(); },
                                 .showGroup =
                                     [this](const QString &group) {
                                         if (m_showGroup)
                                             m_showGroup(group);
                                     }});
    columns->addWidget(m_fields->box(), 1);

    // Connected last, so that building the widgets runs none of the handlers.
    connect(curpage, &QComboBox::currentIndexChanged, this, &CjDataItems::pageChosen);
    connect(Litems, &QListWidget::currentRowChanged, this, &CjDataItems::itemSelected);
    connect(btn_additem, &QPushButton::clicked, this, &CjDataItems::addItem);
    connect(btn_delitem, &QPushButton::clicked, this, &CjDataItems::deleteItem);
    connect(btn_itemup, &QPushButton::clicked, this, [this] { moveItem(-1); });
    connect(btn_itemdown, &QPushButton::clicked, this, [this] { moveItem(1); });
    connect(btn_saveitem, &QPushButton::clicked, this, &CjDataItems::saveClicked);
}

int CjDataItems::currentPage() const
{
    return m_page;
}

// The old choice is looked up by its text among the new names. If that page was renamed or
// removed, indexOf gives -1 and no page is chosen. The item list is not refilled here, so a caller
// that needs it anew follows with paralist_init.
void CjDataItems::refreshPageChoice()
{
    const QStringList names = pages().pageNames();
    const QString chosen = curpage->currentText();
    {
        const QSignalBlocker quiet(curpage);
        curpage->clear();
        curpage->addItems(names);
        curpage->setCurrentIndex(int(names.indexOf(chosen)));
    }
    // With the signals blocked pageChosen has not run, so m_page is brought into line by hand.
    m_page = curpage->currentIndex();
}

// Leaves the list without a selection and m_shown untouched; the caller sets both. Unblocked, the
// clearing would reach itemSelected and could save the controls into a list that is half rebuilt.
void CjDataItems::fillList()
{
    const QSignalBlocker quiet(Litems);
    Litems->clear();
    Litems->addItems(pages().itemNames(m_page));
    Litems->setCurrentRow(-1);
}

void CjDataItems::selectRow(int row)
{
    const QSignalBlocker quiet(Litems);
    Litems->setCurrentRow(row);
}

void CjDataItems::afterItemsChanged()
{
    if (m_pages)
        m_pages->refreshItemNames();
}

// A change of the chosen page first keeps the unsaved edits of the item shown: they are saved as a click
// on another item would save them, and a refusal keeps the page.
bool CjDataItems::choosePage(int page)
{
    if (page == m_page && curpage->currentIndex() == page)
        return true;
    // The save has to come before the combo box moves and paralist_init runs, because
    // paras_itemsave writes to m_page and m_shown, which still name the old place here.
    if (m_shown >= 0 && btn_saveitem->isEnabled()) {
        if (const std::optional<CjFault> fault = paras_itemsave()) {
            showFault(*fault);
            return false;
        }
        m_window.configs_save();
        btn_saveitem->setEnabled(false);
    }
    {
        const QSignalBlocker quiet(curpage);
        curpage->setCurrentIndex(page);
    }
    // Takes m_page from the combo box, which is why the box was set first.
    paralist_init();
    return true;
}

// The combo box has already moved when this runs, so it is put back before choosePage decides.
// With page 0 shown and 2 picked, the box returns to 0, the item is saved to page 0, and then
// choosePage sets 2. If the save is refused, box, list and controls all still show page 0.
void CjDataItems::pageChosen(int index)
{
    if (index == m_page)
        return;
    const int previous = m_page;
    {
        const QSignalBlocker quiet(curpage);
        curpage->setCurrentIndex(previous);
    }
    choosePage(index);
}

void CjDataItems::showItemOf(int page, int item)
{
    m_window.pageControl()->setCurrentWidget(m_window.page(CjPage::Items));
    if (!choosePage(page))
        return;
    // Signals are left on here: the row change runs itemSelected, which fills the controls.
    Litems->setCurrentRow(item);
    Litems->setFocus(Qt::OtherFocusReason);
}

void CjDataItems::paralist_init()
{
    if (curpage->currentIndex() < 0 && curpage->count() > 0) {
        const QSignalBlocker quiet(curpage);
        curpage->setCurrentIndex(0);
    }
    m_page = curpage->currentIndex();
    fillList();
    m_shown = -1;
    TPageItem defaults;
    defaults.wschar = QStringLiteral(" ");
    m_fields->fill(defaults);
    btn_delitem->setEnabled(false);
    btn_saveitem->setEnabled(false);
    boxSwitchEnable(false);
    // Filling the list for a rule shown is no edit: "应用" waits for one.
}

// Saving the shown item does not depend on the save button: with needSave, a move from row 0 to
// row 2 checks and stores item 0 even when it was not edited, then loads item 2. Pass false when
// m_shown no longer matches the list, as after an addition or a deletion, or the controls would be
// written over another item.
bool CjDataItems::paralistshowitem(bool needSave)
{
    // Enabled ahead of the row test; with no row selected, paralist_init disables the controls
    // again.
    boxSwitchEnable(true);
    const int row = Litems->currentRow();
    if (row < 0) {
        paralist_init();
        return true;
    }
    if (needSave) {
        if (row == m_shown)
            return true;
        if (m_shown >= 0) {
            if (const std::optional<CjFault> fault = paras_itemsave()) {
                // The list already marks the new row, so the mark goes back to the refused item.
                // selectRow blocks the signal, which keeps this from entering itemSelected again.
                selectRow(m_shown);
                btn_saveitem->setEnabled(true);
                m_window.markChanged();
                showFault(*fault);
                return false;
            }
            m_window.configs_save();
            afterItemsChanged();
        }
    }
    paras_iteminit(Litems->item(row)->text());
    m_shown = row;
    m_fields->applyFileUrlRule();
    // Comes after the filling and the file URL rule, so that the freshly shown item counts as
    // unedited.
    btn_saveitem->setEnabled(false);
    btn_delitem->setEnabled(true);
    return true;
}

void CjDataItems::itemSelected()
{
    paralistshowitem(true);
}

void CjDataItems::paras_iteminit(const QString &name)
{
    if (m_page < 0)
        return;
    m_fields->fill(pages().item(m_page, name));
}

std::optional<CjFault> CjDataItems::paras_itemsave()
{
    if (m_shown < 0 || m_page < 0)
        return std::nullopt;
    const TPageItem item = m_fields->read();
    if (std::optional<CjFault> fault = pages().saveItem(m_page, m_shown, item)) {
        m_window.setSaveOk(false);
        return fault;
    }
    // The list text has to follow a rename, because paras_iteminit and deleteItem find the item by
    // that text.
    Litems->item(m_shown)->setText(item.name.trimmed());
    return std::nullopt;
}

void CjDataItems::paras_itemdel(const QString &name)
{
    // Read before fillList, which drops the selection.
    const int row = Litems->currentRow();
    pages().deleteItem(m_page, name);
    fillList();
    // Deleting row 2 of 3 gives min(2, 1) = 1, the new last row; deleting the sole item gives -1,
    // no selection.
    selectRow(std::min(row, Litems->count() - 1));
    // The controls still hold the deleted item. Without -1 a later save would store it over the
    // item that moved into its position.
    m_shown = -1;
    m_window.configs_save();
}

void CjDataItems::boxSwitchEnable(bool enable)
{
    m_fields->setEnabled(enable);
}

void CjDataItems::itemEdited()
{
    btn_saveitem->setEnabled(true);
    m_window.markChanged();
}

// Unsaved edits are refused rather than saved, since the list is about to be rebuilt and the
// controls refilled. Because a new item leaves the save button enabled, a second one can't be
// added until the first is saved.
void CjDataItems::addItem()
{
    if (btn_saveitem->isEnabled()) {
        prompts().information(QStringLiteral("请先保存当前数据项"));
        return;
    }
    if (curpage->currentIndex() < 0) {
        prompts().information(QStringLiteral("请先选择当前采集页"));
        return;
    }
    pages().addItem(m_page, pages().nextItemName());
    if (m_pages)
        m_pages->pages_init();
    paralist_init();
    selectRow(Litems->count() - 1);
    paralistshowitem(false);
    // paralistshowitem has just disabled the button. It is enabled again because the new item is
    // in the working configuration but configs_save has not run for it.
    btn_saveitem->setEnabled(true);
    m_window.markChanged();
}

void CjDataItems::deleteItem()
{
    const int row = Litems->currentRow();
    if (row < 0)
        return;
    const QString name = Litems->item(row)->text();
    if (!prompts().question(QStringLiteral("是否删除数据项(") + name + QStringLiteral(")？"),
                            QStringLiteral("询问"), Prompts::No))
        return;
    paras_itemdel(name);
    if (m_pages)
        m_pages->pages_init();
    // Uses the position from before the deletion, so the selection is right whatever pages_init
    // did to it. An emptied list gives -1, and paralistshowitem then clears and disables the
    // controls.
    selectRow(std::min(row, Litems->count() - 1));
    paralistshowitem(false);
    m_window.markChanged();
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
}

// Swaps the selected item with its neighbour; delta is -1 for up and 1 for down. Moves past either
// end are ignored, as are those where the list and the model disagree on the number of items,
// since positions would then not match.
void CjDataItems::moveItem(int delta)
{
    const int row = Litems->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= Litems->count() || Litems->count() != pages().itemCount(m_page))
        return;
    // Pending edits are stored while m_shown still points at their item; after the swap the same
    // position belongs to the neighbour.
    if (btn_saveitem->isEnabled()) {
        if (const std::optional<CjFault> fault = paras_itemsave()) {
            showFault(*fault);
            return;
        }
        m_window.configs_save();
        btn_saveitem->setEnabled(false);
    }
    if (const std::optional<QString> refused = pages().moveItem(m_page, row, delta)) {
        prompts().information(*refused);
        return;
    }
    fillList();
    selectRow(other);
    // The shown item keeps its controls and just its position changes. Moving row 2 up gives other
    // = 1: a shown 2 becomes 1 and a shown 1 becomes 2.
    if (m_shown == row)
        m_shown = other;
    else if (m_shown == other)
        m_shown = row;
    afterItemsChanged();
    btn_saveitem->setEnabled(true);
    m_window.markChanged();
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
}

void CjDataItems::saveClicked()
{
    // While an exit check is pending the click does nothing, so the item is not stored ahead of
    // it.
    if (m_window.exitChecks()->pending())
        return;
    if (const std::optional<CjFault> fault = paras_itemsave()) {
        showFault(*fault);
        return;
    }
    m_window.configs_save();
    afterItemsChanged();
    btn_saveitem->setEnabled(false);
    m_window.markChanged();
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
}

void CjDataItems::showFault(const CjFault &fault)
{
    m_window.pageControl()->setCurrentWidget(m_window.page(CjPage::Items));
    // Faults other than those of name and rule go to the fix field. The cast gives the branches
    // QWidget as their common type.
    QWidget *field = fault.field == CjField::ItemName   ? static_cast<QWidget *>(m_fields->nameField())
                     : fault.field == CjField::ItemRule ? m_fields->ruleField()
                                                        : m_fields->fixField();
    CjPageKit::showFieldFault(field, fault.message, fault.start, fault.length);
}

// Does not call configs_save, unlike saveClicked: the caller writes the row.
bool CjDataItems::saveForEnd()
{
    if (const std::optional<CjFault> fault = paras_itemsave()) {
        showFault(*fault);
        return false;
    }
    btn_saveitem->setEnabled(false);
    afterItemsChanged();
    return true;
}

// The tests run left to right, so saveForEnd, with its possible message, is reached just when an
// item is shown and has unsaved edits.
bool CjDataItems::keepPendingItem()
{
    return m_shown < 0 || !btn_saveitem->isEnabled() || saveForEnd();
}
