#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The plan editor's work outside the plan row: the rules its pickers offer, the daily quota in Orvinta.ini,
// the article rows of a deleted plan, and what it remembers while it is open (which plans changed for the
// console's tree, which plans now run another collection rule).

// A rule as a picker lists it, and a group of them.
struct PickerRule
{
    QString id;
    QString name;
};
struct PickerGroup
{
    QString gid;
    QString name;
    QList<PickerRule> rules;
};

// The rule table of a picker kind: "cj" rule_c, "mg" rule_key, "post" rule_post; empty for another.
QString PickerRuleTable(const QString &rtype);
// The rules of the kind by group: a rule belongs to the group whose g_id it names (a rule of no group is
// not offered), groups and rules in the order of the trees' captions. Nothing when the query failed.
std::optional<QList<PickerGroup>> ReadPickerGroups(QSqlDatabase db, const QString &rtype);

// A changed daily quota of a plan, at once: when the plan's "plan" + id of section planday (-1 when
// missing) differs from dayaction, it becomes dayaction and "plantime" + id now, so the runs of the day
// count from the new quota. True when the keys were written.
bool StorePlanDayQuota(const QString &iniPath, const QString &planId, int dayaction, const QDateTime &now);

// Deletes every row of table list that the plan collected, published or not. False when the statement
// failed (the rows stay).
bool DeletePlanArticleRows(QSqlDatabase articles, const QString &planId);

// The plans added, copied, renamed, moved or deleted while the plan editor is open (the console's plan tree
// shows them), and groups renamed. A plan added and deleted again while the editor is open leaves no trace.
class ChangedPlans
{
public:
    void added(const QString &planId);
    void changed(const QString &planId);
    void deleted(const QString &planId);
    void groupRenamed(const QString &gid);

    bool isEmpty() const { return m_changed.isEmpty() && m_groups.isEmpty(); }
    QStringList planIds() const;

private:
    QSet<QString> m_added;
    QSet<QString> m_changed;
    QSet<QString> m_groups;
};

// The plans whose collection rule was changed and saved while the editor is open: the unpublished rows
// they collected under the old rule are stale, and "确定" deletes them. Picking the rule a plan already
// runs changes nothing, nor does switching back to it; an edit that was never saved marks nothing.
class CollectionRuleSwitches
{
public:
    // The plan was saved with newRule where it had oldRule.
    void saved(qint64 planId, qint64 oldRule, qint64 newRule);
    // The plan was deleted (its rows went with it).
    void forget(qint64 planId);
    QList<qint64> plans() const;

    // Deletes, in one transaction on the article database, the unpublished rows of exactly the marked
    // plans, then forgets them. False, with the marks kept, when it failed.
    bool deleteStaleRows(QSqlDatabase articles);

private:
    QSet<qint64> m_plans;
    QHash<qint64, qint64> m_original; // the collection rule each plan had at its first save
};
