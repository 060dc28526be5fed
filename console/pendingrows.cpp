/*
 * Loads the unprocessed rows of one plan through the shared query DM->FQwork and adapts a query
 * model for display in a grid. PendingRowsModel finds columns by field name, turns flag values
 * into text or check boxes and gives the link column a button-like look. A changed check box is
 * written to the database at once and then remembered in m_changedActionFlags, because the query's
 * result still holds the old value. A reset of the source model drops these remembered values and
 * reads the columns again.
 */
#include "console/pendingrows.h"

#include "engine/data/tdm.h"

#include <QColor>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {

// These names must stay in lower case: readColumns() lowers the names it gets from the query, and
// the comparisons are exact.
const QString kTitle = QStringLiteral("title");
const QString kPostFlag = QStringLiteral("postflag");
const QString kChkFlag = QStringLiteral("chkflag");
const QString kErrFlag = QStringLiteral("errflag");
const QString kActionFlag = QStringLiteral("actionflag");
const QString kLink = QStringLiteral("link");

// A field without an entry is headed by its own name. The link has an entry with an empty text so
// that its heading stays blank.
QString headerTitle(const QString &field)
{
    static const QHash<QString, QString> titles = {
        {kTitle, QStringLiteral("文章标题")},  {kPostFlag, QStringLiteral("发送")},
        {kChkFlag, QStringLiteral("敏感")},    {kErrFlag, QStringLiteral("错误")},
        {kActionFlag, QStringLiteral("处理")}, {kLink, QString()}};
    return titles.value(field, field);
}

bool isFlagField(const QString &field)
{
    return field == kPostFlag || field == kChkFlag;
}

} // namespace

// The id is not among the shown fields but must be selected, since setData() finds the row to
// update by it. A row checked in the grid stays visible until the query is opened again, when
// actionflag=0 leaves it out.
QString pendingRowsSql()
{
    // Only what the grid shows and the current row is read by: a plan may have a million pending rows.
    return QStringLiteral("select id,title,postflag,chkflag,errflag,actionflag,link from list "
                          "where planid=:planid and actionflag=0 order by id");
}

// Returns false without a data module or when the query fails to open. A plan id that is not a
// number becomes 0.
bool reloadPendingRows(const QString &planId)
{
    if (!DM)
        return false;
    DM->FQwork.setSql(pendingRowsSql(), {{QStringLiteral(":planid"), planId.toLongLong()}});
    return DM->FQwork.open();
}

// Runs the query with the statement and plan id set by the last reloadPendingRows().
bool reopenPendingRows()
{
    return DM && DM->FQwork.open();
}

void closePendingRows()
{
    if (DM)
        DM->FQwork.close();
}

const QStringList &PendingRowsModel::shownFields()
{
    static const QStringList fields = {kTitle, kPostFlag, kChkFlag, kErrFlag, kActionFlag, kLink};
    return fields;
}

// Takes a function instead of a connection, so that each update asks for the database at that
// moment. It must be callable, as setData() does not test it.
PendingRowsModel::PendingRowsModel(std::function<QSqlDatabase()> dataDb, QObject *parent)
    : QIdentityProxyModel(parent), m_dataDb(std::move(dataDb))
{
}

void PendingRowsModel::setSourceModel(QAbstractItemModel *source)
{
    // A replaced source must no longer clear the remembered flags or reread the columns of the new
    // one.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    // Connected before the proxy's own handling, so the columns are known when the proxy announces the reset.
    if (source) {
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            m_changedActionFlags.clear();
            readColumns();
        });
    }
    QIdentityProxyModel::setSourceModel(source);
    // Only now does sourceModel() return the new source, and readColumns() works from that.
    readColumns();
}

// Builds the lookup in both directions. With pendingRowsSql() the id is column 0, title 1 and link
// 6. A source that is no QSqlQueryModel leaves both maps empty, so each field then counts as
// missing.
void PendingRowsModel::readColumns()
{
    m_columnOfField.clear();
    m_fieldOfColumn.clear();
    auto *query = qobject_cast<QSqlQueryModel *>(sourceModel());
    if (!query)
        return;
    const QSqlRecord record = query->record();
    for (int i = 0; i < record.count(); ++i) {
        const QString field = record.fieldName(i).toLower();
        m_columnOfField.insert(field, i);
        m_fieldOfColumn.insert(i, field);
    }
}

void PendingRowsModel::fetchAllRows()
{
    QAbstractItemModel *source = sourceModel();
    if (!source || !source->canFetchMore(QModelIndex()))
        return;
    // The query reads its rows in small batches; each batch announced on its own would make the views and
    // proxies above rework all their rows every time. So the batches come in quietly and are announced as
    // one insertion at the end (rows are only ever appended, so nothing above needs them earlier).
    const int before = source->rowCount();
    {
        // The block covers only the loading loop; the source's own row count still grows while it
        // is in force.
        const QSignalBlocker quiet(source);
        while (source->canFetchMore(QModelIndex()))
            source->fetchMore(QModelIndex());
    }
    const int after = source->rowCount();
    if (after > before) {
        // The last row is inclusive: with 200 rows before and 1000 after, rows 200 to 999 are
        // announced.
        beginInsertRows(QModelIndex(), before, after - 1);
        endInsertRows();
    }
}

int PendingRowsModel::columnOf(const QString &field) const
{
    return m_columnOfField.value(field.toLower(), -1);
}

// Gives the raw value behind a cell, without the texts data() puts in its place. An unknown field
// or a row out of range gives an invalid QVariant.
QVariant PendingRowsModel::fieldValue(int row, const QString &field) const
{
    const int column = columnOf(field);
    if (column < 0 || row < 0 || row >= rowCount())
        return QVariant();
    // A flag changed since the query ran wins over the value in the source.
    if (field.toLower() == kActionFlag && m_changedActionFlags.contains(row))
        return m_changedActionFlags.value(row);
    // The base class is named on purpose: a plain data() would come back through fieldValue() for
    // the flag fields and never end.
    return QIdentityProxyModel::data(index(row, column), Qt::DisplayRole);
}

QVariant PendingRowsModel::data(const QModelIndex &index, int role) const
{
    const QString field = fieldAt(index.column());
    // Views ask for many roles per cell at each paint; the value is read only for the roles that use it.
    const auto value = [&] { return fieldValue(index.row(), field); };
    if (isFlagField(field)) {
        if (role == Qt::DisplayRole)
            return value().toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
        if (role == Qt::ForegroundRole && value().toBool())
            return QColor(Qt::blue);
    }
    // This column is drawn as a check box alone; the empty display value keeps the number from
    // appearing beside it.
    if (field == kActionFlag) {
        if (role == Qt::CheckStateRole)
            return value().toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return QVariant();
    }
    // The cell shows only dots in place of the address, which fieldValue() still returns.
    if (field == kLink) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("…");
        if (role == Qt::ToolTipRole)
            return QStringLiteral("访问原网址");
    }
    if (role == Qt::TextAlignmentRole && (isFlagField(field) || field == kErrFlag || field == kLink))
        return int(Qt::AlignCenter);
    if (role == Qt::ToolTipRole && field == kTitle)
        return value();
    return QIdentityProxyModel::data(index, role);
}

// The check box of actionflag is the only thing that can be changed, and only while the model is
// not read-only.
bool PendingRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (m_readOnly || role != Qt::CheckStateRole || fieldAt(index.column()) != kActionFlag)
        return false;
    // Only Qt::Checked counts as set; a partial check is stored as not set.
    const bool checked = value.toInt() == Qt::Checked;
    QSqlQuery update(m_dataDb());
    update.prepare(QStringLiteral("update list set actionflag=:actionflag where id=:id"));
    update.bindValue(QStringLiteral(":actionflag"), checked);
    update.bindValue(QStringLiteral(":id"), fieldValue(index.row(), QStringLiteral("id")).toLongLong());
    // The database comes first: if the update fails, nothing is remembered and the box keeps its
    // old state.
    if (!update.exec())
        return false;
    // Remembering by row number holds because rows are only appended, and a reset clears the list.
    m_changedActionFlags.insert(index.row(), checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// The flags are built from scratch without the editable one, so no cell opens a text editor.
Qt::ItemFlags PendingRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly && fieldAt(index.column()) == kActionFlag)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void PendingRowsModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    // setData() and flags() both read this value, so it is changed before the views are told to
    // draw again. An empty model is left out below because it has no last cell to name.
    m_readOnly = readOnly;
    // The check boxes are drawn enabled or not by their flags.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant PendingRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Rows are numbered by position from 1, so row 0 shows 1 whatever its id is.
        if (role == Qt::DisplayRole)
            return section + 1;
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    const QString field = fieldAt(section);
    if (role == Qt::DisplayRole)
        return headerTitle(field);
    if (role == Qt::ToolTipRole && field == kLink)
        return QStringLiteral("点击按钮打开该文章网页");
    return QIdentityProxyModel::headerData(section, orientation, role);
}
