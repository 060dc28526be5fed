#pragma once

#include <QList>
#include <QString>

// The extra parameters of a publishing rule, as the editor's grid shows them and the rule stores them:
// paralist holds the names one a line, paralistvalue one block a row, "<@" name "@>" value "<@/" name "@>",
// each followed by CR LF. Names are stored trimmed, values exactly as the cell holds them.

struct ParaRow
{
    QString name;
    QString value;
};

// The grid's rows from the stored blocks, in stored order.
QList<ParaRow> ParaRowsFromColumn(const QString &paralistvalue);

// The texts of the parameter-name fields a grid row must not clash with.
struct ParaNameFields
{
    QString ptitle;
    QString pcontent;
    QString psurl;
    QString pfiles;
};

// What checking and storing the grid (parasave) comes to.
struct ParaSave
{
    enum Column
    {
        NameColumn = 1,
        ValueColumn = 2,
    };

    bool ok = false;
    // ok: the two columns to store.
    QString paralist;
    QString paralistvalue;
    // The rows found blank (name and value empty) before the check passed or stopped, highest first: the
    // grid deletes them in this order.
    QList<int> blankRows;
    // Not ok: the message, and the cell to select.
    QString message;
    int row = -1;
    Column column = NameColumn;
};

// The grid's check and store, rows visited from the last to the first: a blank row goes; a value without a
// name, a row named like the file-list parameter, and an empty value for the title, body or address
// parameter stop the save with their message. A name or value the stored form cannot carry back (a name
// with a character of the block marks, a value holding its own row's closing mark or the block separator)
// stops it too, so a value is never stored other than it reads back.
ParaSave CheckParaRows(const QList<ParaRow> &rows, const ParaNameFields &fields);

// The export text of the grid: name "=" value, rows separated by CR LF "<%~%>" CR LF, trimmed.
QString ParaRowsText(const QList<ParaRow> &rows);

// Whether a name typed into the grid is refused ("% < > = / \ ' ,"), and the message for it.
bool IsRefusedParaName(const QString &name);
inline const QString RefusedParaNameMessage = QStringLiteral("参数名不能含有“% < > = / \\ ' ,”等符号");
