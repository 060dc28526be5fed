// TFrm_work: the plan tree CT_work, its context menu and its view as plan nodes.
#include "console/frm_work.h"

#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "gui/grouptreeview.h"
#include "run/plantree.h"
#include "run/runcontrol.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace {

// Groups are the top-level items and plans sit below them, so having a parent is what tells a plan
// apart. A null item gives false, which lets callers pass the result of itemAt() or currentItem()
// straight in.
bool isPlanNode(const QTreeWidgetItem *item)
{
    return item && item->parent();
}

// The item must not be null. current may be null, and then the node is simply not selected.
PlanNode planNodeOf(const QTreeWidgetItem *item, const QTreeWidgetItem *current)
{
    return {.id = nodeData(item).id,
            .name = item->text(0),
            .isPlan = isPlanNode(item),
            .checked = item->checkState(0) == Qt::Checked,
            .selected = item == current};
}

} // namespace

QTreeWidget *TFrm_work::buildPlanTree()
{
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("CT_work"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(20);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu comes before the connections, because onTreeContextMenu() uses both m_planMenu and
    // m_editPlan.
    buildPlanTreeMenu();
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onPlanSelected(current); });
    // itemChanged fires for a new colour as well as for a new check state. Code here that writes
    // to the nodes therefore blocks the tree's signals first, or it would land in
    // onPlanCheckChanged() as if the user had clicked.
    connect(m_tree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item) { onPlanCheckChanged(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { onPlanDoubleClicked(item); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { onTreeContextMenu(pos); });
    return m_tree;
}

void TFrm_work::buildPlanTreeMenu()
{
    m_planMenu = new QMenu(this);
    m_planMenu->setObjectName(QStringLiteral("PM_work"));
    m_editPlan = namedAction(this, QStringLiteral("editplan"), QStringLiteral("编辑方案"),
                             QKeySequence(QStringLiteral("Alt+P")));
    auto *selAll = namedAction(this, QStringLiteral("selall"), QStringLiteral("全部选中"),
                               QKeySequence(QStringLiteral("Alt+S")));
    auto *unselAll = namedAction(this, QStringLiteral("unselall"), QStringLiteral("全部取消"),
                                 QKeySequence(QStringLiteral("Alt+U")));
    auto *expand = namedAction(this, QStringLiteral("Expand"), QStringLiteral("展开全部"),
                               QKeySequence(QStringLiteral("Alt+E")));
    auto *collapse = namedAction(this, QStringLiteral("Collapse"), QStringLiteral("折叠全部"),
                                 QKeySequence(QStringLiteral("Alt+L")));
    m_planMenu->addAction(m_editPlan);
    m_planMenu->addSeparator();
    m_planMenu->addAction(selAll);
    m_planMenu->addAction(unselAll);
    m_planMenu->addSeparator();
    m_planMenu->addAction(expand);
    m_planMenu->addAction(collapse);
    // The actions are added to the window as well as to the menu, so their Alt shortcuts work
    // while the menu is closed.
    addActions({m_editPlan, selAll, unselAll, expand, collapse});

    // The shortcut can arrive with a group or nothing current; onPlanDoubleClicked() ignores both.
    connect(m_editPlan, &QAction::triggered, this, [this] { onPlanDoubleClicked(m_tree->currentItem()); });
    connect(selAll, &QAction::triggered, this, [this] { setAllChecked(true); });
    connect(unselAll, &QAction::triggered, this, [this] { setAllChecked(false); });
    connect(expand, &QAction::triggered, this, [this] {
        m_tree->expandAll();
        m_tree->scrollToTop();
    });
    connect(collapse, &QAction::triggered, this, [this] {
        m_tree->collapseAll();
        m_tree->scrollToTop();
    });
}

// ---- the Part's methods ------------------------------------------------------------------------------

void TFrm_work::CT_work_init()
{
    // Held to the end of the method. On a refill m_planTreeReady is already true, so without the
    // block a node checked while filling could be validated like a user's click.
    const QSignalBlocker block(m_tree);
    // A settings database that cannot be read leaves the tree as it was; the user is told.
    if (!FillPlanCheckTree(m_tree, DM ? DM->FConnbase() : QSqlDatabase(), QStringLiteral("plan"),
                           m_planTreeReady))
        AddWorkLog(WorkView::Info, QStringLiteral("错误：无法读取方案列表"), LogColour::Red);
    m_tree->expandAll();
    // Set only after the fill, which is told by the old value whether this is the first one. Until
    // then onPlanCheckChanged() ignores every change.
    m_planTreeReady = true;
    repaintPlanTree();
}

// Puts the stored selection back. It only adds checks: nodes missing from the stored ids keep
// their state, and ids that are no longer in the tree are passed over.
void TFrm_work::init_work(bool rec)
{
    if (!rec || BaseSettings.recplansel.isEmpty())
        return;
    const QStringList ids = planSelectionIds(BaseSettings.recplansel);
    const QSignalBlocker block(m_tree);
    for (QTreeWidgetItem *node : treeNodesInOrder(m_tree))
        if (ids.contains(nodeData(node).id))
            node->setCheckState(0, Qt::Checked);
    // The blocked signals kept onPlanCheckChanged() from updating the groups, so they are brought
    // in line once, after all plans are set.
    syncGroupCheckStates(m_tree);
}

void TFrm_work::planselect(int planid, bool pstate)
{
    setPlanChecked(QString::number(planid), pstate);
}

bool TFrm_work::chkplanselect(const QString &planid) const
{
    return isPlanChecked(planNodes(), planid);
}

QStringList TFrm_work::checkedPlanIds() const
{
    return ::checkedPlanIds(planNodes());
}

// Marks the node of the current plan red and gives the others an empty brush, which means the
// default text colour. The signals are blocked because setForeground() emits itemChanged, whose
// handler ends by calling this method again.
void TFrm_work::repaintPlanTree()
{
    const QSignalBlocker block(m_tree);
    for (QTreeWidgetItem *node : treeNodesInOrder(m_tree)) {
        // The test for an empty id keeps nodes without an id from turning red while no plan is
        // current.
        const bool current =
            !runState().CurrentPlanId.isEmpty() && nodeData(node).id == runState().CurrentPlanId;
        node->setForeground(0, current ? QBrush(Qt::red) : QBrush());
    }
}

// ---- run host and console service --------------------------------------------------------------------

QList<PlanNode> TFrm_work::planNodes() const
{
    QList<PlanNode> nodes;
    for (const QTreeWidgetItem *item : treeNodesInOrder(m_tree))
        nodes.append(planNodeOf(item, m_tree->currentItem()));
    return nodes;
}

// An empty id selects the first top-level item, and an id that is not found leaves the selection
// alone. Signals stay on here, so a changed selection reaches onPlanSelected() as a click would.
void TFrm_work::selectPlan(const QString &planId)
{
    QTreeWidgetItem *node = planId.isEmpty() ? m_tree->topLevelItem(0) : FindTreeNodeById(planId, m_tree);
    if (node)
        m_tree->setCurrentItem(node);
}

void TFrm_work::setPlanChecked(const QString &planId, bool checked)
{
    // A plain change of state: only the user's own check of a plan is validated.
    const QSignalBlocker block(m_tree);
    if (QTreeWidgetItem *node = FindTreeNodeById(planId, m_tree)) {
        node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        syncGroupCheckState(node->parent());
    }
}

QString TFrm_work::recplansel() const
{
    return planSelectionText(checkedPlanIds());
}

// The order matters: the checks are saved as text before the tree is filled again, and init_work()
// then reads them back from BaseSettings. This replaces the selection stored there before.
void TFrm_work::refillPlanTree()
{
    BaseSettings.recplansel = recplansel();
    CT_work_init();
    init_work(true);
}

// ---- the user's clicks -------------------------------------------------------------------------------

void TFrm_work::onPlanSelected(QTreeWidgetItem *current)
{
    if (current)
        planNodeSelected(*this, planNodeOf(current, current));
}

// Handles a changed node in one of two ways: a group passes its state down to its plans, while a
// plan is validated and then passes its state up to its group.
void TFrm_work::onPlanCheckChanged(QTreeWidgetItem *item)
{
    if (!item || !m_planTreeReady)
        return;
    if (!isPlanNode(item)) {
        item->setExpanded(true);
        // A group checked or unchecked carries its plans along without asking about each of them.
        if (item->checkState(0) != Qt::PartiallyChecked) {
            // Without the block each child would come back here as a separate change.
            const QSignalBlocker block(m_tree);
            setChildrenCheckState(item, item->checkState(0));
        }
        return;
    }
    // A plan checked by itself (its group not checked as a whole) must be fit to run.
    if (item->checkState(0) == Qt::Checked && item->parent()->checkState(0) != Qt::Checked) {
        // Example: under an unchecked group the user checks one plan. The parent is not Checked,
        // so checkPlan() is asked; on success the plan becomes the current one only if it is also
        // the highlighted row.
        if (runControl().checkPlan(nodeData(item).id)) {
            if (m_tree->currentItem() == item)
                runState().CurrentPlanId = nodeData(item).id;
        } else {
            // The refused check is taken back silently, and the work record is brought up for the
            // user.
            const QSignalBlocker block(m_tree);
            item->setCheckState(0, Qt::Unchecked);
            showWorkRecord();
        }
    }
    // Updating the group would otherwise re-enter this handler as a group change, and a group that
    // became Checked or Unchecked would overwrite its plans.
    const QSignalBlocker block(m_tree);
    syncGroupCheckState(item->parent());
    repaintPlanTree();
}

void TFrm_work::onPlanDoubleClicked(QTreeWidgetItem *item)
{
    if (!isPlanNode(item))
        return;
    // BaseSettings.recplan is a number, so an id such as "12a" ends here and opens nothing. The
    // value is set before the window is opened.
    bool numeric = false;
    const int id = nodeData(item).id.toInt(&numeric);
    if (!numeric)
        return;
    BaseSettings.recplan = id;
    openConfigWindow(QStringLiteral("N4"), QString());
}

// Both itemAt() and the requested position use viewport coordinates, hence the viewport's
// mapToGlobal(). A click on empty space keeps the current item and hides only the edit entry.
void TFrm_work::onTreeContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *clicked = m_tree->itemAt(pos);
    if (clicked)
        m_tree->setCurrentItem(clicked);
    m_editPlan->setVisible(isPlanNode(clicked));
    m_planMenu->exec(m_tree->viewport()->mapToGlobal(pos));
}

// Sets groups and plans alike, so no group needs syncing afterwards. With the signals blocked no
// plan goes through checkPlan(), unlike a single check by the user.
void TFrm_work::setAllChecked(bool checked)
{
    const QSignalBlocker block(m_tree);
    for (QTreeWidgetItem *node : treeNodesInOrder(m_tree))
        node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}
