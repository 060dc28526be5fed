#pragma once

#include "engine/rules/cleaning.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the cleaning group shown on the page "数据整理" (its grid zlitems): column 0 the find text
// ("规则", oldtxt), column 1 the replacement ("替换值", newtxt), the rows numbered in the vertical header.
// Texts keep their line breaks as stored (CR LF).
//
// Only an edit through the grid (setData, as the cell editor commits it) is a cell change and is told by
// cellEdited; filling the grid, presets, new, deleted and moved rows are not.
class CleaningRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    const QList<CleaningRule> &rules() const { return m_rules; }
    void setRules(const QList<CleaningRule> &rules);
    void appendRules(const QList<CleaningRule> &rules);
    void removeRule(int row);
    void swapRules(int row, int other);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void cellEdited(const QModelIndex &index);

private:
    QList<CleaningRule> m_rules;
};
