/*
 * Shows groups and their items as a two-level tree widget and keeps it in step with the database
 * while rules are added, copied, imported and deleted. Each node carries its group id and its own
 * id in data roles of column 0, and the functions here find and compare nodes by these. The
 * editing functions call a same-named overload without a tree for the database work and change the
 * nodes only after it succeeded. Nodes added later go through insertNodeSorted, so the order of
 * the first fill is kept.
 */
#include "gui/grouptreeview.h"

#include "engine/platform/prompts.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace {

constexpr int GidRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;

// One icon for every node: each icon of the style decodes its pictures once, so a thousand nodes share them.
QIcon groupIcon()
{
    // The static is filled on the first call, when the application and its style exist; at
    // namespace scope it would be built before them.
    static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return icon;
}

QIcon itemIcon()
{
    static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}

QTreeWidgetItem *makeNode(const GroupTreeNode &node, bool checkable)
{
    auto *item = new QTreeWidgetItem(QStringList{node.caption});
    item->setData(0, GidRole, node.data.Gid);
    item->setData(0, IdRole, node.data.id);
    item->setIcon(0, node.isGroup() ? groupIcon() : itemIcon());
    if (checkable) {
        // Not Qt's automatic tri-state: it changes a group's state in the middle of a check, so the owner of
        // the tree could not tell a plan checked by itself from plans checked through their group.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The check box appears only because a state is set; the flag alone shows none.
        item->setCheckState(0, Qt::Unchecked);
    }
    return item;
}

QTreeWidgetItem *groupOf(QTreeWidgetItem *item)
{
    // With two levels, the parent of an item is its group, and a node without a parent is a group
    // itself.
    return item->parent() ? item->parent() : item;
}

void selectAndEdit(QTreeWidget *tree, QTreeWidgetItem *node)
{
    // QTreeWidgetItem is not editable by default and editItem() would do nothing, so the flag
    // comes first. The node must already be in the tree.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    tree->setCurrentItem(node);
    tree->editItem(node, 0);
}

// Shows a row just added to the database under its group, ready for the user to type its name.
QString addItemNode(QTreeWidget *tree, QTreeWidgetItem *group, const NewTreeItem &item)
{
    QTreeWidgetItem *node = makeNode({item.name, {nodeData(group).Gid, item.id}, {}}, false);
    insertNodeSorted(tree, group, node);
    selectAndEdit(tree, node);
    return item.id;
}

GroupTreeNode modelNode(QTreeWidgetItem *item)
{
    // Takes the captions and ids as the tree shows them now; one level of children is enough, as
    // items have none.
    GroupTreeNode node{item->text(0), nodeData(item), {}};
    for (int i = 0; i < item->childCount(); ++i)
        node.children.append({item->child(i)->text(0), nodeData(item->child(i)), {}});
    return node;
}

} // namespace

TNData nodeData(const QTreeWidgetItem *item)
{
    // No node gives two empty ids, so callers need not check for null first.
    if (!item)
        return {};
    return {item->data(0, GidRole).toString(), item->data(0, IdRole).toString()};
}

void setNodeGroup(QTreeWidgetItem *item, const QString &gid)
{
    // Changes only the stored group id; moving the node under that group is up to the caller, as
    // in PlaceImportedItem.
    item->setData(0, GidRole, gid);
}

bool isGroupItem(const QTreeWidgetItem *item)
{
    // Goes by position, not by the stored ids, so a node taken out of the tree counts as a group
    // too.
    return item && !item->parent();
}

void insertNodeSorted(QTreeWidget *tree, QTreeWidgetItem *parent, QTreeWidgetItem *node)
{
    // Keeps the captions sorted as the fill left them: the node goes before the first larger caption.
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    // Equal captions keep their order of arrival: a new B among A, B, B, C gets at = 3, behind the
    // other two. The node must not have a parent or a tree yet.
    int at = 0;
    while (at < count) {
        QTreeWidgetItem *sibling = parent ? parent->child(at) : tree->topLevelItem(at);
        if (captionLess(node->text(0), sibling->text(0)))
            break;
        ++at;
    }
    if (parent)
        parent->insertChild(at, node);
    else
        tree->insertTopLevelItem(at, node);
}

void placeNodeSorted(QTreeWidgetItem *node)
{
    QTreeWidget *tree = node->treeWidget();
    QTreeWidgetItem *parent = node->parent();
    if (!tree)
        return;
    // The view holds the expanded state and drops it when the node leaves the tree, so it is read
    // before and set again after. The parent is likewise fetched before the removal.
    const bool expanded = node->isExpanded();
    if (parent)
        parent->removeChild(node);
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
    insertNodeSorted(tree, parent, node);
    node->setExpanded(expanded);
}

void showGroupTree(QTreeWidget *tree, const GroupTree &model, bool checkable)
{
    tree->setUpdatesEnabled(false);
    // Deletes the old nodes, so pointers to them kept elsewhere are invalid from here on.
    tree->clear();
    for (const GroupTreeNode &group : model.groups) {
        QTreeWidgetItem *groupItem = makeNode(group, checkable);
        for (const GroupTreeNode &child : group.children)
            groupItem->addChild(makeNode(child, checkable));
        tree->addTopLevelItem(groupItem);
    }
    tree->setUpdatesEnabled(true);
}

void syncGroupCheckState(QTreeWidgetItem *group)
{
    // A group without children keeps the state it has, since there is nothing to derive one from.
    if (!group || group->childCount() == 0)
        return;
    int checked = 0;
    for (int i = 0; i < group->childCount(); ++i)
        checked += group->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
    // With 3 children, 0 checked gives unchecked, 1 or 2 partially checked and 3 checked. A
    // changed state makes the tree emit itemChanged, so a handler calling this is entered again.
    group->setCheckState(0, checked == 0                     ? Qt::Unchecked
                            : checked == group->childCount() ? Qt::Checked
                                                             : Qt::PartiallyChecked);
}

void syncGroupCheckStates(QTreeWidget *tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        syncGroupCheckState(tree->topLevelItem(i));
}

void setChildrenCheckState(QTreeWidgetItem *group, Qt::CheckState state)
{
    for (int i = 0; i < group->childCount(); ++i)
        group->child(i)->setCheckState(0, state);
}

QList<QTreeWidgetItem *> treeNodesInOrder(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> nodes;
    // Each group is followed directly by its items, whether it is expanded or not.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.append(*it);
    return nodes;
}

QTreeWidgetItem *FindTreeNodeById(const QString &id, QTreeWidget *tree)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (nodeData(*it).id == id)
            return *it;
    return nullptr;
}

QTreeWidgetItem *findTreeNode(QTreeWidget *tree, const TNData &data)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const TNData each = nodeData(*it);
        // Both ids must match: groups made by AddRuleGroup all have the id "0" and differ only in
        // Gid.
        if (each.id == data.id && each.Gid == data.Gid)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem *PlaceImportedItem(QTreeWidget *tree, QTreeWidgetItem *group, const NewTreeItem &item)
{
    if (!group || !isGroupItem(group))
        return nullptr;
    QTreeWidgetItem *node = FindTreeNodeById(item.id, tree);
    if (!node) {
        node = makeNode({item.name, {nodeData(group).Gid, item.id}, {}}, false);
    } else {
        // A known item keeps its node, so its id does not appear twice. It is detached and renamed
        // before the insertion, which needs a free node and sorts by the new caption.
        node->parent()->removeChild(node);
        setNodeGroup(node, nodeData(group).Gid);
        node->setText(0, item.name);
    }
    insertNodeSorted(tree, group, node);
    group->setExpanded(true);
    return node;
}

bool FillRuleTree(QTreeWidget *tree, QSqlDatabase db, const QString &kind, const QString &rememberedId)
{
    const std::optional<GroupTree> model = buildRuleTree(db, kind, rememberedId);
    // On failure the tree keeps its former content.
    if (!model)
        return false;
    showGroupTree(tree, *model, false);
    if (QTreeWidgetItem *selected =
            model->selectedId.isEmpty() ? nullptr : FindTreeNodeById(model->selectedId, tree)) {
        // An id that is no longer in the tree selects nothing. Scrolling to the item also expands
        // its group.
        tree->setCurrentItem(selected);
        tree->scrollToItem(selected, QAbstractItemView::PositionAtTop);
    }
    return true;
}

bool FillRuleTree(QTreeWidget *tree, QSqlDatabase db, const QString &kind)
{
    return FillRuleTree(tree, db, kind, rememberedItemId(kind));
}

bool FillPlanCheckTree(QTreeWidget *tree, QSqlDatabase db, const QString &kind, bool &ready)
{
    // Lets the owner tell the filling from the user's own checks. It is true again on return even
    // when the build failed; only the return value tells success.
    ready = false;
    const std::optional<GroupTree> model = buildPlanCheckTree(db, kind);
    if (model)
        showGroupTree(tree, *model, true);
    ready = true;
    return model.has_value();
}

QString AddRuleItem(QTreeWidget *tree, QSqlDatabase db, const QString &kind)
{
    QTreeWidgetItem *selected = tree->currentItem();
    if (!selected) {
        prompts().information(QStringLiteral("请选择分组"));
        return QString();
    }
    // A selected item stands for its group, so the new row becomes its sibling.
    QTreeWidgetItem *group = groupOf(selected);
    group->setExpanded(true);
    const std::optional<NewTreeItem> added = AddRuleItem(db, kind, nodeData(group).Gid);
    if (!added)
        return QString();
    return addItemNode(tree, group, *added);
}

bool AddRuleGroup(QTreeWidget *tree, QSqlDatabase db, const QString &kind)
{
    const std::optional<NewTreeItem> added = AddRuleGroup(db, kind);
    if (!added)
        return false;
    // A group stores its own id as Gid, where its items look it up: a new id "12" gives Gid "12"
    // and id "0".
    QTreeWidgetItem *node = makeNode({added->name, {added->id, QStringLiteral("0")}, {}}, false);
    insertNodeSorted(tree, nullptr, node);
    selectAndEdit(tree, node);
    return true;
}

QString CopyRuleItem(QTreeWidget *tree, QSqlDatabase db, const QString &kind)
{
    QTreeWidgetItem *source = tree->currentItem();
    // Only items can be copied; the copy goes into the group of its source.
    if (!source || isGroupItem(source)) {
        prompts().information(QStringLiteral("请选择要复制的项"));
        return QString();
    }
    QTreeWidgetItem *group = groupOf(source);
    group->setExpanded(true);
    const std::optional<NewTreeItem> copy = CopyRuleItem(db, kind, nodeData(source).id, source->text(0));
    if (!copy)
        return QString();
    return addItemNode(tree, group, *copy);
}

bool DeleteRuleNode(QTreeWidget *tree, QSqlDatabase db, const QString &kind)
{
    QTreeWidgetItem *selected = tree->currentItem();
    if (!selected)
        return false;
    // The children go along, so the call can tell an empty group from a filled one. Nothing in the
    // tree changes unless it reports Deleted.
    const DeleteNodeResult result = DeleteRuleNode(db, kind, modelNode(selected));
    if (result == DeleteNodeResult::GroupNotEmpty) {
        prompts().information(QStringLiteral("该分组非空，不能删除"));
        return false;
    }
    if (result != DeleteNodeResult::Deleted)
        return false;
    QTreeWidgetItem *next = nullptr;
    if (isGroupItem(selected)) {
        // A removed group hands the selection to a neighbouring group, never to an item: selecting an item
        // would show it in the editor.
        const int at = tree->indexOfTopLevelItem(selected);
        // topLevelItem() gives nullptr out of range: of groups 0 to 2, removing 2 selects 1, and
        // removing the only group leaves no selection.
        next = tree->topLevelItem(at + 1) ? tree->topLevelItem(at + 1) : tree->topLevelItem(at - 1);
    } else {
        next = tree->itemBelow(selected);
        if (!next)
            next = tree->itemAbove(selected);
    }
    // The selection moves before the node is deleted; otherwise the view would pick a new current
    // node by itself.
    tree->setCurrentItem(next);
    delete selected;
    return true;
}
