// TFrm_work: the pending-row grid D_list.
#include "console/frm_work.h"

#include "console/pendingrows.h"
#include "console/urlopener.h"
#include "engine/data/tdm.h"
#include "gui/gridfind.h"
#include "run/runcontrol.h"

#include <QAction>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUrl>
#include <QWheelEvent>

// The rows pass through a chain: the query's model feeds m_pendingRows, which feeds m_sortedRows,
// which the grid shows. Row numbers from the grid are therefore sorted ones and need pendingRowOf
// before m_pendingRows is asked for a field.
QTableView *TFrm_work::buildGrid()
{
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("D_list"));
    m_grid->setMinimumHeight(50);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->setStyleSheet(QStringLiteral("QTableView{alternate-background-color:#edf9f5}"));
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    // Wheel and mouse events of a table view arrive at its viewport, so the filter has to sit
    // there.
    m_grid->viewport()->installEventFilter(this);
    m_pendingRows = new PendingRowsModel([] { return DM ? DM->FconnData() : QSqlDatabase(); }, this);
    // The grid shows the pending-row query whoever reloads it (this window, the run control, the lists).
    if (DM)
        m_pendingRows->setSourceModel(DM->FQwork.model());
    m_sortedRows = new QSortFilterProxyModel(this);
    m_sortedRows->setSortRole(Qt::EditRole); // the stored values, not the "Yes"/"No" shown for the flags
    m_sortedRows->setSourceModel(m_pendingRows);
    m_grid->setModel(m_sortedRows);
    buildGridExtras();
    // Connected after the proxy and the sort-indicator reset: Qt calls slots in connection order,
    // so the columns are arranged once both have dealt with the new query.
    connect(m_pendingRows, &QAbstractItemModel::modelReset, this, [this] { arrangeGridColumns(); });
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { onGridClicked(index); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { D_listDblClick(index); });
    return m_grid;
}

void TFrm_work::buildGridExtras()
{
    // A click on a column title sorts by that column (again: the other way round); a double click on a
    // title's edge fits the column to its contents (the table view's own behaviour); Ctrl+F finds rows.
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Column -1 means unsorted: the proxy then goes back to the source order, and no rows need
    // fetching. For a real column the rows are fetched first, so that the sort covers the whole
    // result.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        if (column >= 0)
            fetchAllRows(m_grid);
        m_sortedRows->sort(column, order);
    });
    // A reloaded query comes in its own order.
    connect(m_pendingRows, &QAbstractItemModel::modelReset, this,
            [header] { header->setSortIndicator(-1, Qt::AscendingOrder); });

    auto *find = namedAction(m_grid, QStringLiteral("gridfind"), QStringLiteral("查找"), QKeySequence::Find);
    // Ctrl+F works only while the focus is in the grid or one of its children.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_grid->addAction(find);
    connect(find, &QAction::triggered, this, [this] { showGridFind(); });
}

// Runs after each model reset, since another query may bring other columns. Everything is hidden
// first, then the shown fields are placed from left to right.
void TFrm_work::arrangeGridColumns()
{
    QHeaderView *header = m_grid->horizontalHeader();
    const QStringList &shown = PendingRowsModel::shownFields();
    // Matched to shownFields() by position; a field added there needs a width here, or widths[i]
    // runs past the end.
    static const QList<int> widths = {420, 30, 30, 30, 30, 14};
    for (int column = 0; column < m_pendingRows->columnCount(); ++column)
        m_grid->setColumnHidden(column, true);
    for (int i = 0; i < shown.size(); ++i) {
        const int column = m_pendingRows->columnOf(shown[i]);
        if (column < 0)
            continue;
        m_grid->setColumnHidden(column, false);
        // The visual index is read anew each time because earlier moves shift the sections: moving
        // section 3 to place 0 pushes 0, 1 and 2 one to the right.
        header->moveSection(header->visualIndex(column), i);
        m_grid->setColumnWidth(column, widths[i]);
    }
    header->setStretchLastSection(false);
    const int title = m_pendingRows->columnOf(QStringLiteral("title"));
    if (title >= 0)
        header->setSectionResizeMode(title, QHeaderView::Stretch);
}

void TFrm_work::showGridFind()
{
    if (!m_findDialog)
        m_findDialog = new GridFindDialog(m_grid, this);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

// With sorting, pending row 7 may stand at the top: grid row 0 then gives 7. An index of another
// model is taken as a pending row already.
int TFrm_work::pendingRowOf(const QModelIndex &gridIndex) const
{
    return gridIndex.model() == m_sortedRows ? m_sortedRows->mapToSource(gridIndex).row() : gridIndex.row();
}

void TFrm_work::onGridClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.column() != m_pendingRows->columnOf(QStringLiteral("link")))
        return;
    const QString link = m_pendingRows->fieldValue(pendingRowOf(index), QStringLiteral("link")).toString();
    if (isWebLink(link))
        openExternalUrl(QUrl(link.trimmed()));
}

// The link column is left out because a click there already opens the address.
void TFrm_work::D_listDblClick(const QModelIndex &index)
{
    if (!index.isValid() || index.column() == m_pendingRows->columnOf(QStringLiteral("link")))
        return;
    const QString rowId = m_pendingRows->fieldValue(pendingRowOf(index), QStringLiteral("id")).toString();
    // The id is captured by value, so the work depends on neither this local nor the grid's later
    // order.
    runControl().runByHand([rowId] { runControl().articleOfRow(rowId); });
}

void TFrm_work::moveGridRowByWheel(const QWheelEvent &wheel)
{
    QAbstractItemModel *rows = m_grid->model();
    if (!rows || rows->rowCount() == 0)
        return;
    const int step = wheel.angleDelta().y() > 0 ? -1 : 1;
    const QModelIndex current = m_grid->currentIndex();
    // Without a current row the count starts at -1, so a step down gives row 0 and a step up, -2,
    // is clamped to 0. In ten rows, a step down from row 9 stays at 9. The empty grid was ruled
    // out above, as the upper bound would be -1.
    const int row = qBound(0, (current.isValid() ? current.row() : -1) + step, rows->rowCount() - 1);
    const int column =
        current.isValid() ? current.column() : m_pendingRows->columnOf(QStringLiteral("title"));
    m_grid->setCurrentIndex(rows->index(row, column));
}

void TFrm_work::SetBusyCursor(bool busy)
{
    if (busy)
        m_grid->setCursor(Qt::BusyCursor);
    else
        m_grid->unsetCursor();
}

void TFrm_work::setGridReadOnly(bool readOnly)
{
    m_pendingRows->setReadOnly(readOnly);
}

bool TFrm_work::reloadPendingRows(const QString &planId)
{
    // Without the leading :: the member would call itself endlessly.
    return ::reloadPendingRows(planId);
}

bool TFrm_work::refreshPendingRows()
{
    // Passes on the result that the member reopenPendingRows drops.
    return ::reopenPendingRows();
}

void TFrm_work::closePendingRows()
{
    ::closePendingRows();
}

void TFrm_work::reopenPendingRows()
{
    ::reopenPendingRows();
}
