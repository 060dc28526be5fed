/*
 * Edits a rule's cleaning groups through three linked states: m_groups holds all the groups,
 * m_rows the find-and-replace rows of one of them, and m_shown the index that ties the two
 * together. Selecting a list row copies that group into the name field and the grid. Saving goes
 * the other way, from the fields into m_groups and then, through writeRow, into the window's row.
 * A reload from the row drops whatever was not written, so the order of load, change and write
 * matters in each operation. List refills run with signals blocked, so that a half-filled list
 * never selects a group.
 */
#include "windows/rulecj/cjcleaning.h"

#include "engine/platform/prompts.h"
#include "gui/buttoncelldelegate.h"
#include "gui/exitchecks.h"
#include "gui/frm_editor.h"
#include "gui/ruletree.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/cleaningpresets.h"
#include "windows/rulecj/cleaningrowsmodel.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CjPageKit;

namespace {

constexpr int ListWidth = 150;

QToolButton *rowButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    // A click leaves the focus where it is; addRow, deleteRow and moveRow give it to the grid
    // themselves.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

CjCleaningGroups::CjCleaningGroups(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    build();
}

void CjCleaningGroups::build()
{
    QWidget *page = m_window.page(CjPage::Cleaning);
    auto *columns = new QHBoxLayout;
    // The cast is unchecked, so the page must come with a QVBoxLayout already set.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    left->setSpacing(3);
    Lzlnames = new QListWidget(page);
    Lzlnames->setObjectName(QStringLiteral("Lzlnames"));
    Lzlnames->setFixedWidth(ListWidth);
    btn_zladd = pushButton(page, QStringLiteral("btn_zladd"), QStringLiteral("增加"));
    btn_zldel = pushButton(page, QStringLiteral("btn_zldel"), QStringLiteral("删除"));
    btn_zlcopy = pushButton(page, QStringLiteral("btn_zlcopy"), QStringLiteral("复制"));
    btn_zlin = pushButton(page, QStringLiteral("btn_zlin"), QStringLiteral("导入"));
    btn_zlout = pushButton(page, QStringLiteral("btn_zlout"), QStringLiteral("导出"));
    // Both stay off until setRuleTextHandlers supplies something for them to call.
    btn_zlin->setEnabled(false);
    btn_zlout->setEnabled(false);
    left->addWidget(new QLabel(QStringLiteral("整理组:"), page));
    left->addWidget(Lzlnames, 1);
    auto *groupButtons = new QGridLayout;
    groupButtons->setSpacing(2);
    groupButtons->addWidget(btn_zladd, 0, 0);
    groupButtons->addWidget(btn_zldel, 0, 1);
    groupButtons->addWidget(btn_zlcopy, 0, 2);
    groupButtons->addWidget(btn_zlin, 1, 0);
    groupButtons->addWidget(btn_zlout, 1, 1);
    left->addLayout(groupButtons);
    auto *leftArea = new QWidget(page);
    left->setContentsMargins(0, 0, 0, 0);
    leftArea->setLayout(left);
    leftArea->setFixedWidth(ListWidth + 20);
    columns->addWidget(leftArea);

    auto *right = new QVBoxLayout;
    right->setSpacing(3);
    zlname = new QLineEdit(page);
    zlname->setObjectName(QStringLiteral("zlname"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("当前组标题:"), page));
    nameRow->addWidget(zlname, 1);
    right->addLayout(nameRow);

    btn_zlitemadd = rowButton(page, "btn_zlitemadd", QStringLiteral("+"), QStringLiteral("增加整理规则"));
    btn_zlitemdel = rowButton(page, "btn_zlitemdel", QStringLiteral("-"), QStringLiteral("删除整理规则"));
    btn_zlitemup = rowButton(page, "btn_zlitemup", QStringLiteral("↑"), QStringLiteral("上移"));
    btn_zlitemdown = rowButton(page, "btn_zlitemdown", QStringLiteral("↓"), QStringLiteral("下移"));
    TB13 = tagButton(page, QStringLiteral("TB13"), QStringLiteral("常用整理规则"));
    auto *presets = new QMenu(TB13);
    presets->setObjectName(QStringLiteral("PM_zl"));
    const QList<CleaningPreset> &all = CleaningPresets();
    for (int index = 0; index < all.size(); ++index) {
        QAction *action = presets->addAction(all.at(index).caption);
        action->setObjectName(all.at(index).action);
        // The index is captured by value because the loop variable is gone when the action fires;
        // applyPreset looks the preset up again by that number.
        connect(action, &QAction::triggered, this, [this, index] { applyPreset(index); });
    }
    TB13->setMenu(presets);
    btn_zlsave = pushButton(page, QStringLiteral("btn_zlsave"), QStringLiteral("保存"));
    auto *toolRow = new QHBoxLayout;
    toolRow->setSpacing(2);
    for (QToolButton *tool : {btn_zlitemadd, btn_zlitemdel, btn_zlitemup, btn_zlitemdown})
        toolRow->addWidget(tool);
    toolRow->addSpacing(8);
    toolRow->addWidget(TB13);
    toolRow->addWidget(testButton(page, QStringLiteral("TB13_1")));
    toolRow->addStretch(1);
    toolRow->addWidget(btn_zlsave);
    right->addLayout(toolRow);

    m_rows = new CleaningRowsModel(this);
    zlitems = new QTableView(page);
    zlitems->setObjectName(QStringLiteral("zlitems"));
    zlitems->setModel(m_rows);
    zlitems->setSelectionMode(QAbstractItemView::SingleSelection);
    zlitems->setSelectionBehavior(QAbstractItemView::SelectItems);
    zlitems->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    zlitems->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    zlitems->verticalHeader()->setDefaultSectionSize(20);
    zlitems->setItemDelegate(new ButtonCellDelegate(
        zlitems, [this](const QModelIndex &cell, const QString &text) { return editCell(cell, text); }));
    right->addWidget(zlitems, 1);
    columns->addLayout(right, 1);

    // This signal also fires for selections made by code, which is why the refills below block it
    // and then choose a row openly.
    connect(Lzlnames, &QListWidget::currentRowChanged, this, &CjCleaningGroups::groupSelected);
    connect(btn_zladd, &QPushButton::clicked, this, &CjCleaningGroups::addGroup);
    connect(btn_zldel, &QPushButton::clicked, this, &CjCleaningGroups::deleteGroup);
    connect(btn_zlcopy, &QPushButton::clicked, this, &CjCleaningGroups::copyGroup);
    connect(btn_zlin, &QPushButton::clicked, this, [this] {
        m_window.page(CjPage::Cleaning)->setFocus(Qt::OtherFocusReason);
        if (m_importText)
            m_importText();
    });
    connect(btn_zlout, &QPushButton::clicked, this, &CjCleaningGroups::exportGroup);
    connect(btn_zlitemadd, &QToolButton::clicked, this, &CjCleaningGroups::addRow);
    connect(btn_zlitemdel, &QToolButton::clicked, this, &CjCleaningGroups::deleteRow);
    connect(btn_zlitemup, &QToolButton::clicked, this, [this] { moveRow(-1); });
    connect(btn_zlitemdown, &QToolButton::clicked, this, [this] { moveRow(1); });
    // A plain click on the button applies the first preset; the menu offers all of them.
    connect(TB13, &QToolButton::clicked, this, [this] { applyPreset(0); });
    // A press that took the focus from a name whose exit check failed does nothing more.
    connect(btn_zlsave, &QPushButton::clicked, this, [this] {
        if (!m_window.exitChecks()->pending())
            zhenglisave();
    });
    // textEdited reports typing only, so the setText calls that show a group do not pass through
    // here.
    connect(zlname, &QLineEdit::textEdited, this, [this] { btn_zlsave->setEnabled(true); });
    // A changed cell is stored at once, without the row checks, unlike preset rows and moves,
    // which wait in the grid for a save.
    connect(m_rows, &CleaningRowsModel::cellEdited, this, [this] {
        btn_zlsave->setEnabled(true);
        zhengliallsave();
    });
    // Connected after setModel, because the view gets a new selection model with each model it is
    // given.
    connect(zlitems->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { btn_zlitemdel->setEnabled(current.isValid()); });
    m_window.exitChecks()->add(zlname, [this] { return nameLeft(); });
}

void CjCleaningGroups::setRuleTextHandlers(std::function<void()> importText,
                                           std::function<void(const QString &)> exportText)
{
    m_importText = std::move(importText);
    m_exportText = std::move(exportText);
    // An empty function keeps its button disabled, so clearing a handler also switches its command
    // off.
    btn_zlin->setEnabled(bool(m_importText));
    btn_zlout->setEnabled(bool(m_exportText));
}

// Refills the list from m_groups and shows the group at select; a negative select shows none.
void CjCleaningGroups::fillList(int select)
{
    {
        const QSignalBlocker quiet(Lzlnames);
        Lzlnames->clear();
        Lzlnames->addItems(m_groups.names());
        // Starting from no selection makes the next call a real change. With select 2 the row goes
        // from -1 to 2 and groupSelected runs once; with -1 nothing changes and no signal comes,
        // so the method is called directly below.
        Lzlnames->setCurrentRow(-1);
    }
    Lzlnames->setCurrentRow(select);
    if (select < 0)
        groupSelected(-1);
}

void CjCleaningGroups::zhengli_init()
{
    // After an import the page takes the focus from the window that wrote it; a rule shown from the tree
    // leaves the focus in the tree.
    if (m_window.isVisible() && m_window.pageControl()->currentWidget() == m_window.page(CjPage::Cleaning) &&
        QApplication::focusWidget() != m_window.tree())
        m_window.pageControl()->setFocus(Qt::OtherFocusReason);
    // Loads the row's own text, so a group that was added but never saved disappears from the page
    // here.
    m_groups.load(m_window.value(QStringLiteral("zhengliname")).toString(),
                  m_window.value(QStringLiteral("zhengliitem")).toString());
    {
        const QSignalBlocker quiet(Lzlnames);
        Lzlnames->clear();
        Lzlnames->addItems(m_groups.names());
        Lzlnames->setCurrentRow(-1);
    }
    // The blocked signals kept groupSelected from running, so the shown group, its name and its
    // rows are reset by hand. Leaving m_shown at its old value would let a later save write the
    // empty grid into that group.
    m_shown = -1;
    zlname->clear();
    m_rows->setRules({});
    for (QWidget *control : {static_cast<QWidget *>(TB13), static_cast<QWidget *>(btn_zlitemadd),
                             static_cast<QWidget *>(btn_zlitemdel), static_cast<QWidget *>(btn_zlsave)})
        control->setEnabled(false);
}

void CjCleaningGroups::groupSelected(int row)
{
    // A name whose exit check is being answered keeps its group shown.
    if (m_window.exitChecks()->pending() && row != m_shown) {
        // Unblocked, moving the selection back would enter this method again with row equal to
        // m_shown, pass the test and load the stored name over the one being corrected.
        const QSignalBlocker quiet(Lzlnames);
        Lzlnames->setCurrentRow(m_shown);
        return;
    }
    showSelected();
}

void CjCleaningGroups::showSelected()
{
    // The list's current row is also the index into m_groups, so the two must keep the same order
    // and length.
    m_shown = Lzlnames->currentRow();
    if (m_shown < 0) {
        zlname->clear();
        m_rows->setRules({});
        return;
    }
    zlname->setText(m_groups.names().at(m_shown));
    m_rows->setRules(m_groups.rules(m_shown));
    TB13->setEnabled(true);
    btn_zlitemadd->setEnabled(true);
    btn_zlsave->setEnabled(true);
    // Deleting needs a current cell; the selection model's signal turns the button on once there
    // is one.
    btn_zlitemdel->setEnabled(false);
}

// Needs a shown group, since m_shown is used as an index without a test; nameLeft checks it before
// calling.
bool CjCleaningGroups::shownGroupEdited() const
{
    const QList<CleaningRule> shown = m_rows->rules();
    const QList<CleaningRule> stored = m_groups.rules(m_shown);
    const auto same = [](const CleaningRule &a, const CleaningRule &b) {
        return a.find == b.find && a.replacement == b.replacement;
    };
    // Blanks around the typed name do not count as an edit. The four-iterator form of std::equal
    // also compares lengths, so three shown rows against two stored ones differ even when the
    // first two match.
    return zlname->text().trimmed() != m_groups.names().at(m_shown) ||
           !std::equal(shown.begin(), shown.end(), stored.begin(), stored.end(), same);
}

QString CjCleaningGroups::shownName() const
{
    return zlname->text().trimmed();
}

QList<CleaningRule> CjCleaningGroups::shownRules() const
{
    return m_rows->rules();
}

// Stores the shown group in m_groups and writes the row. No shown group counts as success, and a
// fault returns before the list or the row is touched.
std::optional<CleaningGroupsModel::Fault> CjCleaningGroups::saveShown(bool checkRows)
{
    if (m_shown < 0)
        return std::nullopt;
    QList<CleaningRule> rows = m_rows->rules();
    if (std::optional<CleaningGroupsModel::Fault> fault =
            m_groups.save(m_shown, zlname->text(), rows, checkRows))
        return fault;
    // save works on the local copy and may change it. If the grid holds four rows and the copy
    // comes back with three, the grid takes the copy; with equal counts the grid is left alone.
    if (rows.size() != m_rows->rules().size())
        m_rows->setRules(rows);
    // The label is read back from m_groups rather than from the field, so the list shows the name
    // as stored.
    Lzlnames->item(m_shown)->setText(m_groups.names().at(m_shown));
    writeRow();
    return std::nullopt;
}

void CjCleaningGroups::tellFault(const CleaningGroupsModel::Fault &fault)
{
    // A negative row marks a fault of the name; otherwise the number is the grid row to go to.
    if (fault.row < 0) {
        showFieldFault(zlname, fault.message, 0, 0);
        return;
    }
    prompts().information(fault.message);
    zlitems->setFocus(Qt::OtherFocusReason);
    selectCell(fault.row, 0);
}

bool CjCleaningGroups::writeRow()
{
    // Names and rules sit in two separate fields that describe the same groups, so both are set
    // before the single post.
    m_window.setValue(QStringLiteral("zhengliname"), m_groups.zhengliname());
    m_window.setValue(QStringLiteral("zhengliitem"), m_groups.zhengliitem());
    return m_window.postRow();
}

void CjCleaningGroups::afterSave()
{
    m_window.markChanged();
    m_window.applyButton()->setFocus(Qt::OtherFocusReason);
}

bool CjCleaningGroups::zhenglisave()
{
    if (const std::optional<CleaningGroupsModel::Fault> fault = saveShown(true)) {
        tellFault(*fault);
        return false;
    }
    afterSave();
    return true;
}

bool CjCleaningGroups::zhengliallsave()
{
    if (const std::optional<CleaningGroupsModel::Fault> fault = saveShown(false)) {
        tellFault(*fault);
        return false;
    }
    afterSave();
    return true;
}

// Leaving the name saves the group as "保存" does. A name fault is answered at the name; a row fault,
// after the exit, at the row's find cell. The focus stays where the user took it.
QString CjCleaningGroups::nameLeft()
{
    // Visiting the name and leaving the group as it was is no edit for "应用".
    const bool edited = m_shown >= 0 && shownGroupEdited();
    // The comparison above has to come first: after a successful save the stored group matches the
    // fields, and an edit could no longer be recognised.
    const std::optional<CleaningGroupsModel::Fault> fault = saveShown(true);
    if (!fault) {
        if (edited)
            m_window.markChanged();
        return {};
    }
    if (fault->row < 0)
        return fault->message;
    // The fault is copied into the call because the local one is gone when the event loop runs it.
    // Using this object as context drops the call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, fault = *fault] { tellFault(fault); }, Qt::QueuedConnection);
    return {};
}

void CjCleaningGroups::addGroup()
{
    // The reload must precede addNew, as it would otherwise remove the new group again. The same
    // reload discards an earlier added group that never reached the row.
    zhengli_init();
    fillList(m_groups.addNew());
}

void CjCleaningGroups::deleteGroup()
{
    const int index = Lzlnames->currentRow();
    if (index < 0) {
        prompts().information(QStringLiteral("没有选择要删除的整理组"));
        return;
    }
    // remove tells which row to show next; fillList treats a negative one as no group and clears
    // the name and the grid.
    const int next = m_groups.remove(index);
    writeRow();
    fillList(next);
}

void CjCleaningGroups::copyGroup()
{
    const int index = Lzlnames->currentRow();
    if (index < 0) {
        prompts().information(QStringLiteral("没有选择要复制的整理组"));
        return;
    }
    // The copy is made from the group in m_groups, so preset rows or moves that are still only in
    // the grid are not part of it.
    const int copy = m_groups.copy(index);
    writeRow();
    fillList(copy);
}

QString CjCleaningGroups::importGroup(const QString &body)
{
    // Starting from the row's text keeps groups that were added but not saved out of the write
    // that follows.
    m_groups.load(m_window.value(QStringLiteral("zhengliname")).toString(),
                  m_window.value(QStringLiteral("zhengliitem")).toString());
    // The name is taken before zhengli_init reloads m_groups, because the index would mean nothing
    // if the write had failed.
    const QString name = m_groups.names().at(m_groups.addImported(body));
    const bool written = writeRow();
    zhengli_init();
    return written ? name : QString();
}

void CjCleaningGroups::exportGroup()
{
    const int index = Lzlnames->currentRow();
    if (index < 0) {
        prompts().information(QStringLiteral("没有选择要导出的整理组"));
        return;
    }
    // Exports the group as held in m_groups, without grid changes that wait for a save.
    if (m_exportText)
        m_exportText(m_groups.exportText(index));
}

void CjCleaningGroups::showGroup(const QString &name)
{
    m_window.pageControl()->setCurrentWidget(m_window.page(CjPage::Cleaning));
    if (name.trimmed().isEmpty())
        return;
    const int index = m_groups.indexOf(name);
    if (index < 0)
        return;
    Lzlnames->setCurrentRow(index);
    // Selecting the row that is already current sends no signal, so the group is loaded explicitly
    // to cover that case as well.
    showSelected();
    Lzlnames->setFocus(Qt::OtherFocusReason);
}

void CjCleaningGroups::selectCell(int row, int column)
{
    // Callers may pass -1 for a grid that has become empty; the call then does nothing.
    if (row < 0 || row >= m_rows->rowCount())
        return;
    const QModelIndex cell = m_rows->index(row, column);
    zlitems->setCurrentIndex(cell);
    zlitems->scrollTo(cell);
}

void CjCleaningGroups::rowsEdited()
{
    btn_zlsave->setEnabled(true);
    m_window.markChanged();
}

void CjCleaningGroups::addRow()
{
    zlitems->setFocus(Qt::OtherFocusReason);
    // An empty row alone is not reported as an edit; filling in one of its cells is what stores
    // the group.
    m_rows->appendRules({CleaningRule{}});
    selectCell(m_rows->rowCount() - 1, 0);
}

void CjCleaningGroups::deleteRow()
{
    zlitems->setFocus(Qt::OtherFocusReason);
    const QModelIndex current = zlitems->currentIndex();
    if (!current.isValid())
        return;
    m_rows->removeRule(current.row());
    rowsEdited();
    // Only the old row and column numbers are used after the removal. Deleting row 2 of three
    // selects min(2, 1) = 1, deleting row 0 selects the row that moved up into its place, and
    // deleting the sole row gives -1, which selectCell ignores.
    selectCell(std::min(current.row(), m_rows->rowCount() - 1), current.column());
}

void CjCleaningGroups::moveRow(int delta)
{
    zlitems->setFocus(Qt::OtherFocusReason);
    const QModelIndex current = zlitems->currentIndex();
    const int other = current.row() + delta;
    // An invalid index has row -1, so moving down from it would give other = 0 and pass the range
    // test; that is why validity is tested separately.
    if (!current.isValid() || other < 0 || other >= m_rows->rowCount())
        return;
    m_rows->swapRules(current.row(), other);
    // The selection follows the moved rule, so repeated clicks carry the same rule further.
    selectCell(other, current.column());
    rowsEdited();
}

void CjCleaningGroups::applyPreset(int index)
{
    if (m_shown < 0)
        return;
    // Preset rows are added after the existing ones and replace nothing.
    m_rows->appendRules(CleaningPresets().at(index).rows);
    rowsEdited();
}

std::optional<QString> CjCleaningGroups::editCell(const QModelIndex &cell, const QString &text)
{
    btn_zlsave->setEnabled(true);
    // The grid's find column 0 is passed as 1 and the replacement column as 2.
    return EditRuleText(&m_window, cell.column() == 0 ? 1 : 2, text);
}
