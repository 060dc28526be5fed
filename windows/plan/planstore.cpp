/*
 * Feeds the pickers from the rule tables, stores a plan's daily quota in an ini file, deletes
 * collected article rows and records what happened to plans while an editor is open. The free
 * functions keep no state between calls. The two classes gather plan ids as the calls come in:
 * ChangedPlans only reports them, while CollectionRuleSwitches also acts on its marks in
 * deleteStaleRows and drops them once the commit succeeded.
 */
#include "windows/plan/planstore.h"

#include "engine/data/grouptree.h"
#include "engine/platform/inifile.h"

#include <QSqlQuery>

#include <algorithm>

QString PickerRuleTable(const QString &rtype)
{
    if (rtype == QLatin1String("cj"))
        return QStringLiteral("rule_c");
    if (rtype == QLatin1String("mg"))
        return QStringLiteral("rule_key");
    if (rtype == QLatin1String("post"))
        return QStringLiteral("rule_post");
    return QString();
}

std::optional<QList<PickerGroup>> ReadPickerGroups(QSqlDatabase db, const QString &rtype)
{
    const QString table = PickerRuleTable(rtype);
    // An unknown kind is refused before any SQL is built. Nothing means failure; a query without
    // rows still gives an empty list.
    if (table.isEmpty() || !db.isOpen())
        return std::nullopt;
    // The table name is one of three constants above, never text from outside.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select r.id, r.name, g.g_id, g.g_name from %1 r join glist g on "
                                   "r.g_id = g.g_id order by g.g_name, r.name")
                        .arg(table)))
        return std::nullopt;
    QList<PickerGroup> groups;
    while (query.next()) {
        const QString gid = query.value(2).toString();
        if (groups.isEmpty() || groups.last().gid != gid)
            groups.append({.gid = gid, .name = query.value(3).toString(), .rules = {}});
        groups.last().rules.append({.id = query.value(0).toString(), .name = query.value(1).toString()});
    }
    // The trees' own order of captions, which the database's binary collation does not give.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PickerGroup &a, const PickerGroup &b) { return captionLess(a.name, b.name); });
    // Rules whose captions compare equal keep the order the query gave them, because the sort is
    // stable.
    for (PickerGroup &group : groups)
        std::stable_sort(
            group.rules.begin(), group.rules.end(),
            [](const PickerRule &a, const PickerRule &b) { return captionLess(a.name, b.name); });
    return groups;
}

bool StorePlanDayQuota(const QString &iniPath, const QString &planId, int dayaction, const QDateTime &now)
{
    if (planId.isEmpty() || iniPath.isEmpty())
        return false;
    IniFile ini(iniPath);
    // A missing key reads as -1, so a first quota of 0 still counts as a change and is written.
    // False therefore means unchanged as well as not written.
    if (ini.readInteger(OvIni::PlanDay, OvIni::planDayCountKey(planId), -1) == dayaction)
        return false;
    return ini.writeInteger(OvIni::PlanDay, OvIni::planDayCountKey(planId), dayaction) &&
           ini.writeDateTime(OvIni::PlanDay, OvIni::planDayTimeKey(planId), now);
}

bool DeletePlanArticleRows(QSqlDatabase articles, const QString &planId)
{
    QSqlQuery query(articles);
    // bindValue returns nothing, so the comma operator fits it between prepare and exec; a failed
    // prepare skips both.
    return query.prepare(QStringLiteral("delete from list where planid = :planid")) &&
           (query.bindValue(QStringLiteral(":planid"), planId.toLongLong()), query.exec());
}

void ChangedPlans::added(const QString &planId)
{
    m_added.insert(planId);
    m_changed.insert(planId);
}

void ChangedPlans::changed(const QString &planId)
{
    m_changed.insert(planId);
}

void ChangedPlans::deleted(const QString &planId)
{
    // With "7" added and then deleted, both sets lose it. A "5" that was there before stays in
    // m_changed, so planIds still reports it.
    if (m_added.remove(planId))
        m_changed.remove(planId); // it never reached the console's tree
    else
        m_changed.insert(planId);
}

void ChangedPlans::groupRenamed(const QString &gid)
{
    m_groups.insert(gid);
}

QStringList ChangedPlans::planIds() const
{
    QStringList ids(m_changed.cbegin(), m_changed.cend());
    // Ids are compared as numbers: "9" comes before "10", which a text sort would reverse. The set
    // itself has no fixed order.
    std::sort(ids.begin(), ids.end(),
              [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    return ids;
}

void CollectionRuleSwitches::saved(qint64 planId, qint64 oldRule, qint64 newRule)
{
    // The rows were collected under the rule the plan had when the window first saved it; switching back
    // to that rule makes them current again.
    const qint64 original = m_original.contains(planId) ? m_original.value(planId) : oldRule;
    // The first oldRule stays the reference. After saved(7, 3, 5) and saved(7, 5, 8) the plan is
    // marked against 3, and saved(7, 8, 3) takes the mark away.
    m_original.insert(planId, original);
    if (newRule != original)
        m_plans.insert(planId);
    else
        m_plans.remove(planId);
}

void CollectionRuleSwitches::forget(qint64 planId)
{
    m_plans.remove(planId);
    m_original.remove(planId);
}

QList<qint64> CollectionRuleSwitches::plans() const
{
    QList<qint64> ids(m_plans.cbegin(), m_plans.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool CollectionRuleSwitches::deleteStaleRows(QSqlDatabase articles)
{
    // No marks count as success, even when the database is closed.
    if (m_plans.isEmpty())
        return true;
    if (!articles.isOpen() || !articles.transaction())
        return false;
    QSqlQuery query(articles);
    bool ok = query.prepare(QStringLiteral("delete from list where postflag = 0 and planid = :planid"));
    for (const qint64 planId : plans()) {
        if (!ok)
            break;
        query.bindValue(QStringLiteral(":planid"), planId);
        ok = query.exec();
    }
    // An active statement can keep some drivers from ending the transaction, so it is released
    // first.
    query.finish();
    if (!ok || !articles.commit()) {
        articles.rollback();
        return false;
    }
    // Cleared after the commit, so a failed attempt can be repeated with the same marks. The next
    // saved call of a plan sets a new reference rule.
    m_plans.clear();
    m_original.clear();
    return true;
}
