/*
 * Shows the publishing parameters as a table and tells its window what the user changes. Rows come
 * in through setRows or appendRow and go out through rows, which reads the cell texts. While the
 * grid changes itself, m_loading is above zero and the itemChanged handler stays silent; otherwise
 * a change in the name or value column is sent on as cellEdited. A value is not typed: the cell
 * editor's button closes the editor and then sends valueButtonClicked, and a text set through
 * setCellText is reported like a user's edit.
 */
#include "windows/rulepost/paragrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {
constexpr int RowHeight = 18;
constexpr int NameWidth = 150;
constexpr int NumberWidth = 32;
} // namespace

// The value column's in-place editor: the cell's text, read-only, and "..." that asks for a new value.
class ParaGrid::ValueEditor : public QStyledItemDelegate
{
public:
    explicit ValueEditor(ParaGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The function is const, but closeEditor is a signal that needs a non-const object, hence the
    // cast. The row is copied as a number because the index and the editor are not available to
    // the later call.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *editor = new QWidget(parent);
        editor->setObjectName(QStringLiteral("celledit"));
        editor->setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *text = new QLineEdit(editor);
        text->setObjectName(QStringLiteral("celledit_text"));
        text->setReadOnly(true);
        text->setFrame(false);
        auto *button = new QToolButton(editor);
        button->setObjectName(QStringLiteral("celledit_button"));
        button->setText(QStringLiteral("..."));
        layout->addWidget(text, 1);
        layout->addWidget(button);
        // The view gives the focus to the editor widget; the proxy passes it on to the text field
        // inside.
        editor->setFocusProxy(text);
        const int row = index.row();
        auto *delegate = const_cast<ValueEditor *>(this);
        connect(button, &QToolButton::clicked, m_grid, [grid = m_grid, delegate, editor, row] {
            // The editor closes first, so the value comes back into the cell; the window asks for it once the
            // click has returned (the editor and its button are gone by then).
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
            // The grid is the context of the queued call, so the call is dropped if the grid is
            // destroyed before it runs.
            QMetaObject::invokeMethod(
                grid, [grid, row] { emit grid->valueButtonClicked(row); }, Qt::QueuedConnection);
        });
        return editor;
    }

    // Finds the field by its object name, which must stay the same as the one set in createEditor;
    // otherwise the editor opens empty.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *text = editor->findChild<QLineEdit *>(QStringLiteral("celledit_text")))
            text->setText(index.data(Qt::EditRole).toString());
    }

    // The text is read-only: the cell changes only through "...".
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

private:
    ParaGrid *m_grid;
};

ParaGrid::ParaGrid(QWidget *parent) : QTableWidget(0, 3, parent)
{
    setObjectName(QStringLiteral("paralist"));
    setHorizontalHeaderLabels({QString(), QStringLiteral("发布项参数名"), QStringLiteral("取值")});
    horizontalHeaderItem(NameColumn)->setData(Qt::UserRole, QStringLiteral("paraname"));
    horizontalHeaderItem(ValueColumn)->setData(Qt::UserRole, QStringLiteral("paravalue"));
    horizontalHeaderItem(NameColumn)->setToolTip(QStringLiteral("对应您的采集规则里为数据项取的名称"));
    horizontalHeaderItem(ValueColumn)->setToolTip(QStringLiteral("参数的取值，可以引用数据项或其他参数的值"));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setSectionsMovable(false);
    // The number column keeps its width and the value column takes the space that is left, while
    // the name column can still be resized by the user.
    horizontalHeader()->setSectionResizeMode(NumberColumn, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::Stretch);
    setColumnWidth(NumberColumn, NumberWidth);
    setColumnWidth(NameColumn, NameWidth);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setWordWrap(false);
    // Only the value column gets this delegate. The name column keeps the table's standard editor,
    // where the text is typed directly.
    setItemDelegateForColumn(ValueColumn, new ValueEditor(this));
    // Qt sends itemChanged for changes made by code too, so the counter is what separates loading
    // from editing. The number column is left out because its cells are not data.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_loading == 0 && item->column() != NumberColumn)
            emit cellEdited(item->row(), item->column());
    });
}

// A number cell is enabled but neither selectable nor editable, so the edit triggers do not open
// an editor there. The new item has no owner until setItem hands it to the table.
QTableWidgetItem *ParaGrid::makeItem(int column, const QString &text) const
{
    auto *item = new QTableWidgetItem(text);
    if (column == NumberColumn) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
    }
    return item;
}

// Numbers are one above the row index: row 0 shows 1. The callers have already raised m_loading,
// and because it is a counter, lowering it here takes it from 2 to 1 and leaves their load in
// force.
void ParaGrid::renumber()
{
    ++m_loading;
    for (int row = 0; row < rowCount(); ++row)
        setItem(row, NumberColumn, makeItem(NumberColumn, QString::number(row + 1)));
    --m_loading;
}

// The texts are returned as they stand, blank rows included and nothing trimmed, so position i in
// the list is row i of the grid. CheckParaRows relies on this when it names a row.
QList<ParaRow> ParaGrid::rows() const
{
    QList<ParaRow> list;
    list.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        list.append({cellText(row, NameColumn), cellText(row, ValueColumn)});
    return list;
}

// Setting the count to 0 first deletes the old items, so the new rows start without leftovers.
void ParaGrid::setRows(const QList<ParaRow> &rows)
{
    ++m_loading;
    setRowCount(0);
    setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        setItem(row, NameColumn, makeItem(NameColumn, rows.at(row).name));
        setItem(row, ValueColumn, makeItem(ValueColumn, rows.at(row).value));
    }
    renumber();
    --m_loading;
}

// The count taken before the insertion is the index of the new last row.
void ParaGrid::appendRow(const ParaRow &row)
{
    ++m_loading;
    const int at = rowCount();
    insertRow(at);
    setItem(at, NameColumn, makeItem(NameColumn, row.name));
    setItem(at, ValueColumn, makeItem(ValueColumn, row.value));
    renumber();
    --m_loading;
}

// Renumbering closes the gap: deleting the second of three rows leaves 1 and 2.
void ParaGrid::deleteRow(int row)
{
    ++m_loading;
    removeRow(row);
    renumber();
    --m_loading;
}

// takeItem gives up ownership without deleting, so the two items can change places; a missing one
// is replaced by an empty item. The number cells stay where they are, which makes renumbering
// unnecessary. The column is read before anything moves, and the number column or no current
// column becomes the name column.
void ParaGrid::swapRows(int from, int to)
{
    const int column = currentColumn() > NumberColumn ? currentColumn() : NameColumn;
    ++m_loading;
    for (const int each : {int(NameColumn), int(ValueColumn)}) {
        QTableWidgetItem *a = takeItem(from, each);
        QTableWidgetItem *b = takeItem(to, each);
        setItem(from, each, b ? b : makeItem(each, QString()));
        setItem(to, each, a ? a : makeItem(each, QString()));
    }
    --m_loading;
    selectCell(to, column);
}

QString ParaGrid::cellText(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

// m_loading is deliberately not raised here, unlike in the functions that load or move rows. A
// cell without an item gets one.
void ParaGrid::setCellText(int row, int column, const QString &text)
{
    if (QTableWidgetItem *cell = item(row, column))
        cell->setText(text); // reported as an edit through itemChanged
    else
        setItem(row, column, makeItem(column, text));
}

// A row outside the grid is ignored, so a caller may pass -1 or an index just past the end. The
// column is not checked.
void ParaGrid::selectCell(int row, int column)
{
    if (row < 0 || row >= rowCount())
        return;
    setCurrentCell(row, column);
    scrollToItem(item(row, column));
}
