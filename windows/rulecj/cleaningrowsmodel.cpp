/*
 * Serves a list of find and replacement texts as an editable two-column table. Each structural
 * change is bracketed by the begin and end calls of the Qt model, with the list altered between
 * them, so attached views stay in step with m_rules. Rows past the end are refused, and an edit
 * made through setData is announced by a second signal besides dataChanged.
 */
#include "windows/rulecj/cleaningrowsmodel.h"

void CleaningRowsModel::setRules(const QList<CleaningRule> &rules)
{
    beginResetModel();
    m_rules = rules;
    endResetModel();
}

void CleaningRowsModel::appendRules(const QList<CleaningRule> &rules)
{
    // An empty list would give a last row below the first, a range beginInsertRows does not
    // accept.
    if (rules.isEmpty())
        return;
    // Both ends are inclusive: with 3 rows present, appending 2 announces rows 3 to 4.
    beginInsertRows({}, int(m_rules.size()), int(m_rules.size() + rules.size()) - 1);
    m_rules += rules;
    endInsertRows();
}

void CleaningRowsModel::removeRule(int row)
{
    if (row < 0 || row >= m_rules.size())
        return;
    beginRemoveRows({}, row, row);
    m_rules.removeAt(row);
    endRemoveRows();
}

void CleaningRowsModel::swapRules(int row, int other)
{
    if (row < 0 || other < 0 || row >= m_rules.size() || other >= m_rules.size() || row == other)
        return;
    m_rules.swapItemsAt(row, other);
    // The corners must run from the upper row to the lower one whichever was passed first; rows
    // between the two are refreshed along with them.
    emit dataChanged(index(std::min(row, other), 0), index(std::max(row, other), 1));
}

int CleaningRowsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rules.size());
}

int CleaningRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CleaningRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rules.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const CleaningRule &rule = m_rules.at(index.row());
    return index.column() == 0 ? rule.find : rule.replacement;
}

bool CleaningRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rules.size() || role != Qt::EditRole)
        return false;
    CleaningRule &rule = m_rules[index.row()];
    (index.column() == 0 ? rule.find : rule.replacement) = value.toString();
    emit dataChanged(index, index);
    emit cellEdited(index);
    return true;
}

Qt::ItemFlags CleaningRowsModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant CleaningRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    return section == 0 ? QStringLiteral("规则") : QStringLiteral("替换值");
}
