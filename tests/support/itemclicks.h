#pragma once

#include <QModelIndex>
#include <QPoint>

class QAbstractItemView;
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

// Text typed through the input method, as Chinese text reaches a field: committed into the focused place.
void typeText(QWidget *widget, const QString &text);
