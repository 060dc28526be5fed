#pragma once

#include <QList>
#include <QSet>
#include <QSqlDatabase>

#include <optional>

// Rows of table list that were collected under a collection rule which has since changed, and the deletion
// of such rows when the user confirms the change. Only unpublished rows (postflag 0) go: the published ones
// are the record of what the site already has.

// The plans (ids, ascending) whose collection rule is one of ruleIds; nullopt when the query failed.
std::optional<QList<qint64>> PlansUsingCollectionRules(QSqlDatabase settings, const QSet<qint64> &ruleIds);

// Deletes the unpublished rows of exactly these plans in one transaction on the article database; false,
// with nothing deleted, when a statement or the commit failed.
bool DeleteUnpublishedRowsOfPlans(QSqlDatabase articles, const QList<qint64> &planIds);
