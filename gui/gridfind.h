#pragma once

#include <QDialog>
#include <QString>

class QAbstractItemModel;
class QAbstractItemView;
class QCheckBox;
class QLineEdit;
class QTableView;

// The grid extras of the pending-row grid: sorting by a click on a column title and the find dialog.

// Rows of a lazily filled model (a query model fetches in batches) are all read, so that a sort or a
// search sees every row and not only the ones scrolled to so far. A model in its proxy chain that has an
// invokable fetchAllRows() reads them in one go.
void fetchAllRows(QAbstractItemModel *model);
// The same for the model of a view, which shows the busy cursor meanwhile.
void fetchAllRows(QAbstractItemView *view);

// The first row after fromRow (wrapping round to the top, fromRow itself last) whose text in one of the
// columns contains the text; -1 when none does or the text is empty.
int findGridRow(const QAbstractItemModel *model, const QList<int> &columns, const QString &text, int fromRow,
                Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// "查找": finds rows of a grid by the text of its visible columns, from the current row on; the found row
// becomes the current row. Not modal, so the user can look at the grid between two searches.
class GridFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridFindDialog(QTableView *grid, QWidget *parent = nullptr);

    // Moves to the next matching row; false (and a note) when there is none.
    bool findNext();

private:
    QTableView *m_grid;
    QLineEdit *m_text;
    QCheckBox *m_caseSensitive;
};
