/*
 * Reads a lazily filled grid to its end and searches its rows for a text. A search from the dialog
 * first has the view's model fetch its rows, then collects the visible columns and lets
 * findGridRow go once round the rows from the current one. The fetching has to come first, because
 * the search goes by rowCount(), which covers only rows already read. A hit becomes the current
 * cell, where the next search starts.
 */
#include "gui/gridfind.h"

#include "engine/platform/prompts.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

void fetchAllRows(QAbstractItemModel *model)
{
    // A model in the chain that can read all its rows in one go (a method "fetchAllRows") does it; batch by
    // batch, every proxy above would rework all its rows for each batch.
    for (QAbstractItemModel *level = model; level;) {
        // Only methods known to the meta-object (slots, signals, Q_INVOKABLE) are found, and the
        // signature must be in normalized form.
        if (level->metaObject()->indexOfMethod("fetchAllRows()") >= 0) {
            QMetaObject::invokeMethod(level, "fetchAllRows", Qt::DirectConnection);
            break;
        }
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(level);
        level = proxy ? proxy->sourceModel() : nullptr;
    }
    // Reads what is still left, batch by batch; it ends at once when the model has nothing more to
    // fetch.
    while (model && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
}

void fetchAllRows(QAbstractItemView *view)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model || !model->canFetchMore(QModelIndex()))
        return;
    // The busy cursor a running step set stays; otherwise it shows while the rows are read.
    const bool wasBusy = view->testAttribute(Qt::WA_SetCursor) && view->cursor().shape() == Qt::BusyCursor;
    view->setCursor(Qt::BusyCursor);
    fetchAllRows(model);
    if (!wasBusy)
        view->unsetCursor();
}

int findGridRow(const QAbstractItemModel *model, const QList<int> &columns, const QString &text, int fromRow,
                Qt::CaseSensitivity cs)
{
    const int rows = model ? model->rowCount() : 0;
    if (text.isEmpty() || rows == 0)
        return -1;
    for (int step = 1; step <= rows; ++step) {
        // Steps 1 to rows visit each row once: with 5 rows and fromRow 3 the order is 4, 0, 1, 2,
        // 3. With fromRow -1 it starts at row 0; adding rows before the second % keeps the result
        // from being negative.
        const int row = ((fromRow + step) % rows + rows) % rows;
        for (int column : columns)
            if (model->index(row, column).data().toString().contains(text, cs))
                return row;
    }
    return -1;
}

GridFindDialog::GridFindDialog(QTableView *grid, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("查找"));
    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("findText"));
    m_caseSensitive = new QCheckBox(QStringLiteral("区分大小写"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("查找内容:")));
    row->addWidget(m_text, 1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *next = buttons->addButton(QStringLiteral("查找下一个"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("findNext"));
    next->setDefault(true);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_caseSensitive);
    layout->addWidget(buttons);
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool GridFindDialog::findNext()
{
    fetchAllRows(m_grid);
    QAbstractItemModel *model = m_grid->model();
    QList<int> columns;
    // These are logical column numbers, which stay right when the user drags columns to other
    // places.
    for (int column = 0; model && column < model->columnCount(); ++column)
        if (!m_grid->isColumnHidden(column))
            columns.append(column);
    const QModelIndex current = m_grid->currentIndex();
    const int from = current.isValid() ? current.row() : -1;
    const int found = findGridRow(model, columns, m_text->text(), from,
                                  m_caseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (found < 0) {
        prompts().information(QStringLiteral("没有找到：") + m_text->text());
        return false;
    }
    // The search reports only a row, so the current cell keeps its column; without a current cell
    // the column at the header's first position is taken.
    const int column = current.isValid() ? current.column() : m_grid->horizontalHeader()->logicalIndex(0);
    m_grid->setCurrentIndex(model->index(found, column));
    m_grid->scrollTo(model->index(found, column));
    return true;
}
