/*
 * Collects the rules whose saved edits make earlier list results stale and deletes those rows on
 * request, beside a helper that cuts text to one line.
 */
#include "windows/rulecj/cjsaving.h"

#include "engine/data/unpublished.h"

#include <QRegularExpression>

void CjListChanges::ruleSaved(qint64 ruleId)
{
    if (m_pending)
        m_rules.insert(ruleId);
    m_pending = false;
}

bool CjListChanges::deleteStaleRows(QSqlDatabase settings, QSqlDatabase articles)
{
    if (m_rules.isEmpty())
        return true;
    const std::optional<QList<qint64>> plans = PlansUsingCollectionRules(settings, m_rules);
    if (!plans || !DeleteUnpublishedRowsOfPlans(articles, *plans))
        return false;
    m_rules.clear();
    return true;
}

QString FirstLineTrimmed(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    // The cut comes before the trim, so text that starts with a line break gives an empty string.
    const qsizetype end = text.indexOf(lineBreak);
    return (end < 0 ? text : text.left(end)).trimmed();
}
