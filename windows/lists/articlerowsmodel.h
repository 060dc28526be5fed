#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>

#include <functional>

// The rows of a list window as the grid shows them: the title, the link, "Yes"/"No" for the sensitive flag
// (blue when set), the error code, a check box for the processed flag and the time of publication. The
// editable cells (title, link, the check box) are written to table list at once through the writer, and
// the model shows the written value until the rows are read again.
class ArticleRowsModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    using Writer = std::function<bool(qint64 id, const QString &field, const QVariant &value)>;

    explicit ArticleRowsModel(QObject *parent = nullptr);

    void setWriter(Writer writer) { m_writer = std::move(writer); }
    // Shows the rows of an executed query (none for an empty one); the values written into the rows shown
    // before are in the database now.
    void showRows(QSqlQuery &&query);
    // The fields the user may change in the grid or the edits.
    void setEditableFields(const QStringList &fields) { m_editable = fields; }

    // The column of a field, -1 when the rows have no such field.
    int columnOf(const QString &field) const { return m_columnOfField.value(field, -1); }
    // A value of a row by field name, as written last.
    QVariant fieldValue(int row, const QString &field) const;
    qint64 idAt(int row) const;

    // Shows a value written outside the model (a marking) in the rows with these ids.
    void showWritten(const QList<qint64> &ids, const QString &field, const QVariant &value);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString fieldAt(int column) const { return m_fieldOfColumn.value(column); }

    Writer m_writer;
    QStringList m_editable;
    QHash<QString, int> m_columnOfField;
    QHash<int, QString> m_fieldOfColumn;
    QHash<qint64, QHash<QString, QVariant>> m_written; // id -> field -> value
};
