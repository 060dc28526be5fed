#pragma once

#include <QTreeWidget>

#include <functional>

// The tree of a rule editor (groups and their rules or plans), as RuleEditorFrame uses it:
// - every move of the current node is first asked of the move guard, which may refuse it (the editor saves
//   the shown rule first, and a rule that does not pass its checks keeps the tree where it is); mouse,
//   keys and calls of setCurrentItem all pass through it. The guard sits in the tree's selection model and
//   refuses a move before it happens; currentItemChanged and itemSelectionChanged come from that model
//   (QTreeWidgetItem::isSelected is not kept: ask selectedItems());
// - an in-place edit of a caption is not written into the node: the typed text goes to renameTyped, whose
//   receiver decides and sets the caption;
// - only items (children of groups) can be dragged, only within this tree; a drop onto a node is told by
//   itemDropped and the tree moves nothing by itself;
// - the selected node keeps its highlight when the tree does not have the focus.
class RuleTree : public QTreeWidget
{
    Q_OBJECT
public:
    // Answers whether the current node may become target (nullptr: no current node).
    using MoveGuard = std::function<bool(QTreeWidgetItem *target)>;

    explicit RuleTree(QWidget *parent = nullptr);

    void setMoveGuard(MoveGuard guard);

    // The drag data of an item of this tree (what a drag carries).
    QMimeData *dragData(QTreeWidgetItem *item) const;

signals:
    void renameTyped(QTreeWidgetItem *item, const QString &typed);
    void itemDropped(QTreeWidgetItem *item, QTreeWidgetItem *target);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The dragged item when the data came from this tree and names an item, else nullptr.
    QTreeWidgetItem *draggedItem(const QMimeData *data) const;
};
