/*
 * Finds the plans tied to given collection rules and deletes their unpublished articles. The first
 * function reads the settings database; its list of ids suits the second, which works on the
 * article database.
 */
#include "engine/data/unpublished.h"

#include <QSqlQuery>

#include <algorithm>

std::optional<QList<qint64>> PlansUsingCollectionRules(QSqlDatabase settings, const QSet<qint64> &ruleIds)
{
    QList<qint64> plans;
    QSqlQuery query(settings);
    query.prepare(QStringLiteral("select id from plan where rulecj=:rule"));
    for (const qint64 rule : ruleIds) {
        query.bindValue(QStringLiteral(":rule"), rule);
        if (!query.exec())
            return std::nullopt;
        while (query.next())
            plans.append(query.value(0).toLongLong());
    }
    // unique() drops only neighbouring duplicates, so the sort must come first: 7, 3, 7 becomes 3,
    // 7.
    std::sort(plans.begin(), plans.end());
    plans.erase(std::unique(plans.begin(), plans.end()), plans.end());
    return plans;
}

bool DeleteUnpublishedRowsOfPlans(QSqlDatabase articles, const QList<qint64> &planIds)
{
    if (planIds.isEmpty())
        return true;
    if (!articles.transaction())
        return false;
    QSqlQuery remove(articles);
    remove.prepare(QStringLiteral("delete from list where planid=:plan and postflag=0"));
    for (const qint64 plan : planIds) {
        remove.bindValue(QStringLiteral(":plan"), plan);
        if (!remove.exec()) {
            // One failing plan also undoes the deletions made for the plans before it.
            articles.rollback();
            return false;
        }
    }
    if (!articles.commit()) {
        articles.rollback();
        return false;
    }
    return true;
}
