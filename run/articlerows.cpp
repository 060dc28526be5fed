/*
 * Finds a plan's next pending row in table list and writes a row's outcome back, both over the
 * data connection of DM. Each checks DM, prepares, binds and executes in that order, and hands a
 * message back from the step that fails. Once a write has set actionflag to 1, the row drops out
 * of the lookup and the next call finds the following id.
 */
#include "run/articlerows.h"

#include "engine/data/tdm.h"
#include "engine/platform/clock.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString NoConnection = QStringLiteral("数据连接异常");

// A driver error with blank text is replaced, so a failure never reaches the caller without a
// message.
QString driverMessage(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    return error.text().trimmed().isEmpty() ? NoConnection : error.text();
}

} // namespace

PendingRowLookup NextPendingRow(const QString &planId)
{
    PendingRowLookup found;
    if (!DM) {
        found.error = NoConnection;
        return found;
    }
    QSqlQuery query(DM->FconnData());
    query.setForwardOnly(true);
    if (!query.prepare(
            QStringLiteral("select id from list where planid=:plan and actionflag=0 order by id limit 1"))) {
        found.error = driverMessage(query);
        return found;
    }
    // A planId that is no number is bound as 0.
    query.bindValue(QStringLiteral(":plan"), planId.toLongLong());
    if (!query.exec()) {
        found.error = driverMessage(query);
        return found;
    }
    found.ok = true;
    if (query.next())
        found.id = query.value(0).toString();
    return found;
}

bool PendingRowExists(const QString &planId)
{
    const PendingRowLookup found = NextPendingRow(planId);
    // A failed read counts as no row here; a caller that must tell the two apart uses
    // NextPendingRow.
    return found.ok && !found.id.isEmpty();
}

bool WriteRowOutcome(int rowId, const RowOutcome &outcome, QString &error)
{
    if (!DM) {
        error = NoConnection;
        return false;
    }
    QString sql = QStringLiteral("update list set errflag=:errflag,actionflag=1");
    // Flags are appended only when true and never written as 0, which keeps what earlier writes
    // recorded.
    if (outcome.posted)
        sql += QStringLiteral(",postflag=1");
    if (outcome.refused)
        sql += QStringLiteral(",chkflag=1");
    if (outcome.stamped)
        sql += QStringLiteral(",posttime=:posttime");
    sql += QStringLiteral(" where id=:id");
    QSqlQuery query(DM->FconnData());
    if (!query.prepare(sql)) {
        error = driverMessage(query);
        return false;
    }
    query.bindValue(QStringLiteral(":errflag"), outcome.errflag);
    // The :posttime placeholder is in the statement only for a stamped outcome, so the binding
    // follows the same condition.
    if (outcome.stamped)
        query.bindValue(QStringLiteral(":posttime"),
                        currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    query.bindValue(QStringLiteral(":id"), rowId);
    if (!query.exec()) {
        error = driverMessage(query);
        return false;
    }
    return true;
}
