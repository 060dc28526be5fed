#pragma once

#include "engine/data/grouptree.h"

#include <QSqlDatabase>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The widget side of the group trees: a QTreeWidget shows a GroupTree, each node carrying its TNData.

TNData nodeData(const QTreeWidgetItem *item);
bool isGroupItem(const QTreeWidgetItem *item);
// An item node that moved into another group carries that group's g_id.
void setNodeGroup(QTreeWidgetItem *item, const QString &gid);
// The node with exactly this data, or nullptr (groups are told apart by their g_id).
QTreeWidgetItem *findTreeNode(QTreeWidget *tree, const TNData &data);
// Puts the node among the children of parent (the top level when nullptr) before the first larger caption.
void insertNodeSorted(QTreeWidget *tree, QTreeWidgetItem *parent, QTreeWidgetItem *node);
// Moves the node to its sorted place among its siblings (after its caption changed).
void placeNodeSorted(QTreeWidgetItem *node);
// Clears the tree and shows the model; with checkable every node gets a check box.
void showGroupTree(QTreeWidget *tree, const GroupTree &model, bool checkable);
// A group's check box shows its items: checked when all are, unchecked when none is, else partly checked.
// The owner of a check tree calls these (with the tree's signals blocked) after it changed check states.
void syncGroupCheckState(QTreeWidgetItem *group);
void syncGroupCheckStates(QTreeWidget *tree);
void setChildrenCheckState(QTreeWidgetItem *group, Qt::CheckState state);
// Every node in display order (a group, then its items).
QList<QTreeWidgetItem *> treeNodesInOrder(QTreeWidget *tree);

// Rebuilds a rule editor's tree of the kind and selects the remembered item (or the last one).
bool FillRuleTree(QTreeWidget *tree, QSqlDatabase db, const QString &kind, const QString &rememberedId);
// The same with the kind's remembered item of the base settings (rememberedItemId).
bool FillRuleTree(QTreeWidget *tree, QSqlDatabase db, const QString &kind);
// Rebuilds the work console's check tree; ready is false while the tree is being filled.
bool FillPlanCheckTree(QTreeWidget *tree, QSqlDatabase db, const QString &kind, bool &ready);

// The editors' tree operations: they change the database, then the tree, and start the caption edit of a
// new node. The delete selects the next node (a neighbouring group for a group) and tells whether it
// deleted.
QString AddRuleItem(QTreeWidget *tree, QSqlDatabase db, const QString &kind);
bool AddRuleGroup(QTreeWidget *tree, QSqlDatabase db, const QString &kind);
QString CopyRuleItem(QTreeWidget *tree, QSqlDatabase db, const QString &kind);
bool DeleteRuleNode(QTreeWidget *tree, QSqlDatabase db, const QString &kind);
QTreeWidgetItem *FindTreeNodeById(const QString &id, QTreeWidget *tree);
// Places a row that an import wrote into the group: its node when the tree has one (an overwritten row,
// moved into group when it was elsewhere), else a new node under group; sorted among its siblings, the
// group expanded. The node, or nullptr when group is no group node. Selecting it is the caller's.
QTreeWidgetItem *PlaceImportedItem(QTreeWidget *tree, QTreeWidgetItem *group, const NewTreeItem &item);
