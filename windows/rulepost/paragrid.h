#pragma once

#include "windows/rulepost/postparams.h"

#include <QTableWidget>

// The parameter grid of the publishing-rule editor ("参数取值"): a row-number column, the parameter name
// (paraname, edited in place) and its value (paravalue), whose in-place editor "celledit" is a read-only
// text with a "..." button; the button asks the window for the value (valueButtonClicked).
class ParaGrid : public QTableWidget
{
    Q_OBJECT
public:
    enum Column
    {
        NumberColumn = 0,
        NameColumn = 1,
        ValueColumn = 2,
    };

    explicit ParaGrid(QWidget *parent = nullptr);

    QList<ParaRow> rows() const;
    // Shows the rows (a load: no change is reported).
    void setRows(const QList<ParaRow> &rows);
    void appendRow(const ParaRow &row);
    void deleteRow(int row);
    // Swaps two rows and selects the moved row's cell.
    void swapRows(int from, int to);
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);
    // Selects the cell and shows it.
    void selectCell(int row, int column);

signals:
    // The user changed a cell's text (typed a name, or a value came back from the parameter editor).
    void cellEdited(int row, int column);
    void valueButtonClicked(int row);

private:
    class ValueEditor;
    void renumber();
    QTableWidgetItem *makeItem(int column, const QString &text) const;

    int m_loading = 0;
};
