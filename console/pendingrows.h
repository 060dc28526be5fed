#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QSqlDatabase>

#include <functional>

// The pending-row query (TDM.FQwork) that the grid shows: the rows of a plan in table list that are still to
// be processed, with the columns the grid shows and the id. The query reads its rows as the grid scrolls to
// them; sorting and finding read the rest first (fetchAllRows).
QString pendingRowsSql();
// Points the query at the plan's rows and opens it; false when they could not be read.
bool reloadPendingRows(const QString &planId);
// Opens the query again as it is; false when it has no SQL text or could not be read.
bool reopenPendingRows();
void closePendingRows();

// The pending rows of the current plan as the grid shows them: the row's title, "Yes"/"No" for sent and
// sensitive, the error code, a check box for actionflag (the only value the user may change; a change is
// written to table list at once) and a button column on the row's link. The id stays in the model for the
// code that reads the current row, hidden by the grid.
class PendingRowsModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    // The fields shown, in display order; "link" carries the button that opens the article's page.
    static const QStringList &shownFields();

    explicit PendingRowsModel(std::function<QSqlDatabase()> dataDb, QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    // The column of a field of the source query, -1 when the query has no such field.
    int columnOf(const QString &field) const;
    // A value of a row by field name, as the query read it (or as the user changed it).
    QVariant fieldValue(int row, const QString &field) const;
    // Reads every row the query has not read yet, announced above as one insertion.
    Q_INVOKABLE void fetchAllRows();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // While read-only the check boxes take no change (a step is running).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void readColumns();
    QString fieldAt(int column) const { return m_fieldOfColumn.value(column); }

    std::function<QSqlDatabase()> m_dataDb;
    QHash<QString, int> m_columnOfField;
    QHash<int, QString> m_fieldOfColumn;
    QHash<int, bool> m_changedActionFlags; // row -> value written by the user
    bool m_readOnly = false;
};
