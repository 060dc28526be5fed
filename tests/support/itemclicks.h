#pragma once

#include <QModelIndex>
#include <QPoint>

class QAbstractItemView;
class QComboBox;
class QHeaderView;
class QString;
class QWidget;

// Real mouse clicks on the cells of item views (trees, tables), as a user makes them: on the middle of a
// cell, on its check box, on a column title or its edge. The view must be shown.
QPoint checkBoxCenter(const QAbstractItemView *view, const QModelIndex &index);
void clickCell(QAbstractItemView *view, const QModelIndex &index);
void doubleClickCell(QAbstractItemView *view, const QModelIndex &index);
void clickCheckBox(QAbstractItemView *view, const QModelIndex &index);
void clickSection(QHeaderView *header, int logicalIndex);
// A double click on the right edge of a column title (the handle that fits the column to its contents).
void doubleClickSectionEdge(QHeaderView *header, int logicalIndex);

// Edits a cell in place as a user does: a double click on it, Ctrl+A in the editor that opens, the text
// typed (through the input method), Enter. Events are processed afterwards, so queued answers ran.
void editCell(QAbstractItemView *view, const QModelIndex &index, const QString &text);
// Drags the source cell onto the target cell: the source is clicked (selected), then the drag's enter, move
// and drop events reach the view's viewport at the target's rectangle, carrying the view's own drag data.
void dropOnto(QAbstractItemView *view, const QModelIndex &source, const QModelIndex &target);

// Text typed through the input method, as Chinese text reaches a field: committed into the focused place.
void typeText(QWidget *widget, const QString &text);

// Takes an entry of a drop-down list as a user does: a click opens the list, the arrow keys walk to the
// entry, Enter takes it (a click would have to wait out the list's guard against the opening click's
// release); the window is then made active again, which without a window manager nothing else does. False
// when the list did not open or close, or the entry was not taken.
bool chooseEntry(QComboBox *combo, int index);
