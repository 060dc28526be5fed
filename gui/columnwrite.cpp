#include "gui/columnwrite.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlTableModel>

bool WriteColumnNow(QSqlTableModel &model, int row, const QString &column, const QVariant &value)
{
    const int columnIndex = model.fieldIndex(column);
    const int idIndex = model.fieldIndex(QStringLiteral("id"));
    if (columnIndex < 0 || idIndex < 0 || row < 0 || row >= model.rowCount())
        return false;
    const QVariant id = model.data(model.index(row, idIndex), Qt::EditRole);
    QSqlDriver *driver = model.database().driver();
    QSqlQuery query(model.database());
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = :value WHERE id = :id")
                      .arg(driver->escapeIdentifier(model.tableName(), QSqlDriver::TableName),
                           driver->escapeIdentifier(column, QSqlDriver::FieldName)));
    query.bindValue(QStringLiteral(":value"), value);
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || query.numRowsAffected() != 1)
        return false;
    return RereadRowKeepingEdits(model, row, columnIndex);
}

bool RereadRowKeepingEdits(QSqlTableModel &model, int row, int exceptColumn)
{
    if (row < 0 || row >= model.rowCount())
        return false;
    // The row is read again, so the model's stored values (what "取消" goes back to) hold what the database
    // has; the pending edits of the other columns are put back on top of them.
    QList<std::pair<int, QVariant>> pending;
    for (int each = 0; each < model.columnCount(); ++each) {
        const QModelIndex cell = model.index(row, each);
        if (each != exceptColumn && model.isDirty(cell))
            pending.append({each, model.data(cell, Qt::EditRole)});
    }
    if (!model.selectRow(row))
        return false;
    for (const auto &[each, edited] : std::as_const(pending))
        model.setData(model.index(row, each), edited, Qt::EditRole);
    return true;
}
