#include "gui/ruletree.h"

#include "gui/grouptreeview.h"

#include <QDrag>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QStyledItemDelegate>

namespace {

const QString NodeMimeType = QStringLiteral("application/x-orvinta-tree-node");
// Scrolling while dragging starts this close to the top or bottom edge of the tree.
constexpr int DragScrollMargin = 21;

// Asks the guard before the current node moves. QTreeWidget's currentItemChanged comes after the move and
// cannot refuse it; here a refused move never happens, so the view, its selection and the editor stay
// together.
class GuardedSelectionModel : public QItemSelectionModel
{
public:
    explicit GuardedSelectionModel(QTreeWidget *tree) : QItemSelectionModel(tree->model(), tree), m_tree(tree)
    {
    }

    void setGuard(RuleTree::MoveGuard guard) { m_guard = std::move(guard); }

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        if (index != currentIndex() && m_guard && !m_guard(m_tree->itemFromIndex(index)))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        // A click selects after it moved the current node; when that move was refused, so is the selection.
        for (const QModelIndex &index : selection.indexes()) {
            if (index.siblingAtColumn(0) != currentIndex().siblingAtColumn(0))
                return;
        }
        QItemSelectionModel::select(selection, command);
    }

private:
    QTreeWidget *m_tree;
    RuleTree::MoveGuard m_guard;
};

// Hands the typed caption to the tree's owner instead of writing it into the node.
class RenameDelegate : public QStyledItemDelegate
{
public:
    explicit RenameDelegate(RuleTree *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (const auto *edit = qobject_cast<QLineEdit *>(editor))
            emit m_tree->renameTyped(m_tree->itemFromIndex(index), edit->text());
    }

private:
    RuleTree *m_tree;
};

QByteArray treeKey(const RuleTree *tree)
{
    return QByteArray::number(quintptr(tree));
}

} // namespace

RuleTree::RuleTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new RenameDelegate(this));
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setAutoScroll(true);
    setAutoScrollMargin(DragScrollMargin);

    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    QItemSelectionModel *plain = selectionModel();
    auto *guarded = new GuardedSelectionModel(this);
    setSelectionModel(guarded);
    delete plain;
    // QTreeWidget tells of current and selection changes only from the selection model it made itself.
    connect(guarded, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                emit currentItemChanged(itemFromIndex(current), itemFromIndex(previous));
            });
    connect(guarded, &QItemSelectionModel::selectionChanged, this, [this] { emit itemSelectionChanged(); });
}

void RuleTree::setMoveGuard(MoveGuard guard)
{
    static_cast<GuardedSelectionModel *>(selectionModel())->setGuard(std::move(guard));
}

QMimeData *RuleTree::dragData(QTreeWidgetItem *item) const
{
    auto *data = new QMimeData;
    data->setData(NodeMimeType, treeKey(this) + '\n' + nodeData(item).id.toUtf8());
    return data;
}

QStringList RuleTree::mimeTypes() const
{
    return {NodeMimeType};
}

QMimeData *RuleTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    return items.size() == 1 ? dragData(items.first()) : nullptr;
}

QTreeWidgetItem *RuleTree::draggedItem(const QMimeData *data) const
{
    if (!data || !data->hasFormat(NodeMimeType))
        return nullptr;
    const QList<QByteArray> parts = data->data(NodeMimeType).split('\n');
    if (parts.size() != 2 || parts.at(0) != treeKey(this))
        return nullptr;
    // The dragged node is the selected one; groups never move.
    QTreeWidgetItem *item = currentItem();
    if (!item || isGroupItem(item) || nodeData(item).id.toUtf8() != parts.at(1))
        return nullptr;
    return item;
}

void RuleTree::startDrag(Qt::DropActions)
{
    QTreeWidgetItem *item = currentItem();
    if (!item || isGroupItem(item))
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData(item));
    // The drop moves the node (itemDropped); whatever exec answers, the view removes nothing by itself.
    drag->exec(Qt::MoveAction);
}

void RuleTree::dragEnterEvent(QDragEnterEvent *event)
{
    QTreeWidget::dragEnterEvent(event);
    if (draggedItem(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RuleTree::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidget::dragMoveEvent(event); // scrolls near the edges, draws the indicator
    if (draggedItem(event->mimeData()) && itemAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RuleTree::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    QTreeWidgetItem *item = draggedItem(event->mimeData());
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    if (!item || !target) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit itemDropped(item, target);
}
