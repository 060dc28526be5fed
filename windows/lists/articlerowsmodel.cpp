/*
 * Presents a query's rows to the views and lays values written since the query ran over them, so
 * an edit shows without reading the page again. showRows maps fields to columns and resets the
 * model; data then reads through fieldValue, which prefers a written value to the query's own.
 * Edits arrive in setData, go to the database through m_writer and, once accepted, join the
 * written values; showWritten adds values that were stored elsewhere.
 */
#include "windows/lists/articlerowsmodel.h"

#include <QColor>
#include <QSqlRecord>

namespace {
// Lower case, because showRows lowers the field names before they are compared with these.
const QString kId = QStringLiteral("id");
const QString kChkFlag = QStringLiteral("chkflag");
const QString kActionFlag = QStringLiteral("actionflag");
const QString kErrFlag = QStringLiteral("errflag");
const QString kPostTime = QStringLiteral("posttime");

QString titleOf(const QString &field)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("title"), QStringLiteral("标题")},
        {QStringLiteral("link"), QStringLiteral("网址")},
        {kChkFlag, QStringLiteral("敏感")},
        {kErrFlag, QStringLiteral("错误")},
        {kActionFlag, QStringLiteral("处理")},
        {kPostTime, QStringLiteral("发布时间")},
        {QStringLiteral("postflag"), QStringLiteral("发送")},
    };
    // A field without a caption here is headed by its own name.
    return titles.value(field, field);
}
} // namespace

ArticleRowsModel::ArticleRowsModel(QObject *parent) : QSqlQueryModel(parent) {}

// Written values are dropped because they were laid over the previous result. The two maps are
// inverses: field to column for lookups, column to field for data, flags and headers.
void ArticleRowsModel::showRows(QSqlQuery &&query)
{
    // The columns are known before the model announces its reset, so the views' reset handlers see them.
    m_written.clear();
    m_columnOfField.clear();
    m_fieldOfColumn.clear();
    const QSqlRecord fields = query.record();
    for (int i = 0; i < fields.count(); ++i) {
        const QString field = fields.fieldName(i).toLower();
        m_columnOfField.insert(field, i);
        m_fieldOfColumn.insert(i, field);
    }
    setQuery(std::move(query));
}

qint64 ArticleRowsModel::idAt(int row) const
{
    const int column = columnOf(kId);
    if (column < 0 || row < 0 || row >= rowCount())
        return 0;
    // Reads the base class directly: fieldValue needs the id to find written values, so going
    // through it would recurse without end.
    return QSqlQueryModel::data(index(row, column)).toLongLong();
}

QVariant ArticleRowsModel::fieldValue(int row, const QString &field) const
{
    const int column = columnOf(field);
    if (column < 0 || row < 0 || row >= rowCount())
        return QVariant();
    // Written values are keyed by id, not by row. If row 3 has id 57 and m_written[57] holds a new
    // title, that title is returned although the query result still has the old one.
    const auto written = m_written.constFind(idAt(row));
    if (written != m_written.constEnd() && written->contains(field))
        return written->value(field);
    return QSqlQueryModel::data(index(row, column));
}

void ArticleRowsModel::showWritten(const QList<qint64> &ids, const QString &field, const QVariant &value)
{
    if (ids.isEmpty())
        return;
    for (const qint64 id : ids)
        m_written[id].insert(field, value);
    // The ids are not mapped back to rows; one signal covering the whole table makes the views
    // repaint whatever changed.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant ArticleRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QString field = fieldAt(index.column());
    // Views ask for many roles per cell at each paint; the value is read only for the roles that use it.
    const auto value = [&] { return fieldValue(index.row(), field); };
    if (field == kChkFlag) {
        if (role == Qt::DisplayRole)
            return value().toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
        if (role == Qt::ForegroundRole && value().toBool())
            return QColor(Qt::blue);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    if (field == kActionFlag) {
        if (role == Qt::CheckStateRole)
            return value().toBool() ? Qt::Checked : Qt::Unchecked;
        // The check box alone shows this flag; returning its value here would print it beside the
        // box.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QVariant();
    }
    if (field == kErrFlag && role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return value();
    if (role == Qt::ToolTipRole && field != kActionFlag)
        return value();
    return QSqlQueryModel::data(index, role);
}

bool ArticleRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QString field = fieldAt(index.column());
    // Without a writer the model is read-only, and so is a field not listed in m_editable.
    if (!index.isValid() || !m_writer || !m_editable.contains(field))
        return false;
    QVariant stored;
    if (field == kActionFlag) {
        if (role != Qt::CheckStateRole)
            return false;
        // A view sends the new check state as a number: 2 (Checked) stores true, 0 (Unchecked)
        // stores false.
        stored = value.toInt() == Qt::Checked;
    } else {
        if (role != Qt::EditRole)
            return false;
        stored = value.toString();
    }
    const QVariant before = fieldValue(index.row(), field);
    // An edit left as it was writes nothing (leaving an edit submits it).
    if (field == kActionFlag ? before.toBool() == stored.toBool() : before.toString() == stored.toString())
        return true;
    const qint64 id = idAt(index.row());
    // The database comes first: when the write fails, nothing is laid over the row and the grid
    // goes on showing the old value.
    if (!m_writer(id, field, stored))
        return false;
    m_written[id].insert(field, stored);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ArticleRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QSqlQueryModel::flags(index);
    const QString field = fieldAt(index.column());
    if (!m_editable.contains(field))
        return f;
    // The flag is made checkable, not editable, so it is toggled in place and no text editor opens
    // on it.
    return f | (field == kActionFlag ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant ArticleRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titleOf(fieldAt(section));
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QSqlQueryModel::headerData(section, orientation, role);
}
