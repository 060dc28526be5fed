#pragma once

#include <QString>
#include <QVariant>

class QSqlTableModel;

// Writes one column of an edited row at once, outside the window's save sequence (a renamed tree node, a
// captured cookie, a test address, a language choice, the watermark position): only that column is
// written, by the row's id with bound values, and the model shows the stored value. The user's other
// pending edits of the row stay pending, so "取消" (revert) still drops them, and "保存" (submit) writes
// them with this column's value unchanged.
//
// The model's table needs an "id" column. Returns false, with nothing changed in the model, when the
// write failed (the window tells the user).
bool WriteColumnNow(QSqlTableModel &model, int row, const QString &column, const QVariant &value);

// Reads the row again from the database (after a write outside the model: a renamed rule, a moved one) and
// puts the user's pending edits back on top, except those of exceptColumn. False when the row could not be
// read.
bool RereadRowKeepingEdits(QSqlTableModel &model, int row, int exceptColumn = -1);
