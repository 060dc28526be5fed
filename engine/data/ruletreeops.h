#pragma once

#include "engine/data/grouptree.h"

#include <QSqlDatabase>
#include <QString>

// The database side of a rule editor's tree (collection, intermediate and publishing rules, plans), beside
// the routines that build and change the trees (grouptree.h): what a typed name may be, renaming a node,
// moving an item into another group and remembering the selected item. Every name and id goes into the
// statements as a bound value.
//
//     RuleTreeOps ops(DM->FConnbase(), QStringLiteral("cj"));
//     const NameVerdict verdict = ops.checkName(node, oldCaption, typed);
//     if (verdict.result == NameVerdict::Accepted)
//         ops.rename(node, verdict.name);
class RuleTreeOps
{
public:
    // What the tree does with a caption the user typed.
    struct NameVerdict
    {
        enum Result
        {
            Unchanged, // the trimmed text is the old caption: nothing happens
            Refused,   // message says why; the old caption stays
            Failed,    // the uniqueness query failed: nothing is saved, no message
            Accepted,  // name is the trimmed text, free within the kind
        };
        Result result = Unchanged;
        QString name;
        QString message;
    };

    RuleTreeOps(QSqlDatabase db, const QString &kind);

    QString kind() const { return m_kind; }
    QString table() const { return m_table; }

    // The checks of a rename, in order: trimmed text equal to the old caption; empty ("名称不能为空"); a
    // character the stored forms reserve or a control character ("名称不能含有“< > [ ] = / @ %”等符号"); a
    // name another row of the kind's table has (for an item) or another group of the kind has (for a group)
    // ("名称不能重复").
    NameVerdict checkName(const TNData &node, const QString &oldCaption, const QString &typed) const;

    // Writes the name alone: an item's name by its id, a group's g_name by its g_id. False when nothing was
    // written (an error, or no such row).
    bool rename(const TNData &node, const QString &name) const;

    // Puts the item into the group of the kind (its g_id, by the item's id). False when nothing was written.
    bool moveItem(const QString &itemId, const QString &groupGid) const;

    // Makes the item the kind's remembered selection in BaseSettings (an empty id keeps the one there), then
    // stores that selection in table base. False when the store failed; the editors close regardless.
    bool rememberItem(const QString &itemId) const;

private:
    QSqlDatabase m_db;
    QString m_kind;
    QString m_table;
};

// The column of table base that remembers the kind's selected item (reccj, recmg, recpost, recplan); empty
// for an unknown kind.
QString rememberedItemColumn(const QString &kind);
