/*
 * Turns the list window's buttons, keys and check box into calls on m_rows. When the model resets,
 * control comes back through rowsRead, which sets up the grid's columns, current row and check box
 * again. Actions take their row ids from rowsToWorkOn and drop the selection afterwards. The
 * constructor closes the console's pending rows and letGoOfRows reopens them; m_clearing and
 * m_closed decide whether done or clearAll makes that call, because the window can be closed while
 * the clearing loop is still on the stack.
 */
#include "windows/lists/articlelistwindow.h"

#include "engine/data/tdm.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "gui/cjcombobox.h"
#include "gui/editorwindows.h"
#include "run/consoleservice.h"
#include "windows/lists/articlerowsmodel.h"
#include "windows/lists/frm_clist.h"
#include "windows/lists/frm_list.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Handed to m_rows as a function, not as a connection, so the data module is looked up when the
// database is asked for. Without DM the result is an invalid QSqlDatabase.
QSqlDatabase articleDatabase()
{
    return DM ? DM->FconnData() : QSqlDatabase();
}

const QString DeleteQuestion = QStringLiteral("确定删除？");
const QString QuestionCaption = QStringLiteral("提示");

// Every question here deletes rows: Enter answers "取消".
bool confirmed(const QString &question)
{
    return prompts().show(Prompts::Icon::Question, QuestionCaption, question, Prompts::Ok | Prompts::Cancel,
                          Prompts::Cancel) == Prompts::Ok;
}
} // namespace

// Knows the cell editor the grid has open, so that closing the window can keep what was typed in it.
class GridEditorTracker : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The view asks the delegate for an editor when a cell edit starts, which makes this the place
    // to remember it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_open = editor;
        return editor;
    }

    // An editor that is hidden but not yet deleted no longer counts as editing, hence the
    // visibility test beside the null test.
    bool editing() const { return m_open && m_open->isVisible(); }

    // The view answers commitData by passing the editor's text to the model's setData, which
    // writes it to the database. The editor itself stays open.
    void commitOpenEditor()
    {
        if (m_open)
            emit commitData(m_open);
    }

private:
    // Mutable because createEditor is const; the QPointer turns null by itself when the view
    // deletes the editor.
    mutable QPointer<QWidget> m_open;
};

ArticleListWindow::ArticleListWindow(const Layout &layout, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_rows(articleDatabase, layout.published)
{
    setObjectName(layout.objectName);
    setWindowTitle(layout.caption);
    applyDataFont(this);
    resize(layout.clientSize);
    // The console's grid reads table list too; it is read again when the list closes.
    consoleService().closePendingRows();

    planlist = new TCjComboBox(this);
    planlist->setObjectName(QStringLiteral("planlist"));
    planlist->setMinimumContentsLength(12);
    D_list = new QTableView(this);
    D_list->setObjectName(QStringLiteral("D_list"));
    // setModel gives the view a new selection model and connects the view's own reset handling.
    // The connections to modelReset and selectionChanged further down must therefore come after
    // it: rowsRead then runs on a view that has already been reset.
    D_list->setModel(m_rows.model());
    D_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    D_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    D_list->setAlternatingRowColors(true);
    D_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    D_list->verticalHeader()->setDefaultSectionSize(D_list->fontMetrics().height() + 6);
    D_list->installEventFilter(this);
    // A view does not own its delegate, so the grid is made its parent and the two are deleted
    // together.
    m_editors = new GridEditorTracker(D_list);
    D_list->setItemDelegate(m_editors);
    connect(m_rows.model(), &QAbstractItemModel::modelReset, this, &ArticleListWindow::rowsRead);
    m_selectAll = new QCheckBox(QStringLiteral("全选"), this);
    m_selectAll->setObjectName(QString::fromLatin1(layout.selectAllName));
    m_selectAll->setToolTip(QStringLiteral("选择当前页全部信息记录"));
    // clicked is emitted for the user's clicks but not for setChecked, so showWhetherAllSelected
    // can update the box without changing the selection in turn.
    connect(m_selectAll, &QCheckBox::clicked, this, &ArticleListWindow::selectAllClick);
    // The box shows whether every row of the page is selected, however the selection came about.
    connect(D_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArticleListWindow::showWhetherAllSelected);

    btn_first = makeButton("btn_first", QStringLiteral("第一页"));
    btn_prev = makeButton("btn_prev", QStringLiteral("上一页"));
    btn_next = makeButton("btn_next", QStringLiteral("下一页"));
    btn_end = makeButton("btn_end", QStringLiteral("最后一页"));
    btn_refresh = makeButton("btn_refresh", QStringLiteral("刷新"));
    btn_ok = makeButton("btn_ok", QStringLiteral("确定"));
    connect(btn_first, &QPushButton::clicked, this, &ArticleListWindow::btn_firstClick);
    connect(btn_prev, &QPushButton::clicked, this, &ArticleListWindow::btn_prevClick);
    connect(btn_next, &QPushButton::clicked, this, &ArticleListWindow::btn_nextClick);
    connect(btn_end, &QPushButton::clicked, this, &ArticleListWindow::btn_endClick);
    connect(btn_refresh, &QPushButton::clicked, this, &ArticleListWindow::btn_refreshClick);
    connect(btn_ok, &QPushButton::clicked, this, &ArticleListWindow::btn_okClick);
}

// Members are destroyed before the QWidget base deletes the child widgets. Left to that order, the
// grid would outlive m_rows and the model inside it.
ArticleListWindow::~ArticleListWindow()
{
    // The view goes before the rows it shows.
    delete D_list;
}

QPushButton *ArticleListWindow::makeButton(const char *name, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    // As wide as the caption: the style's usual minimum would not let eleven buttons fit the window.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(caption) + 16);
    // Enter in an edit must not press a button (and close the window through "确定").
    button->setAutoDefault(false);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// Called once the constructor has made the grid and the paging buttons. The grid has the stretch
// factor, so it takes the spare height; the stretch in the bottom row pushes the paging buttons to
// the right.
void ArticleListWindow::buildLayout(const QList<QLayout *> &topRows, const QList<QPushButton *> &actions)
{
    auto *layout = new QVBoxLayout(this);
    for (QLayout *row : topRows)
        layout->addLayout(row);
    layout->addWidget(D_list, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    bottom->addWidget(m_selectAll);
    for (QPushButton *action : actions)
        bottom->addWidget(action);
    bottom->addStretch(1);
    for (QPushButton *paging : {btn_first, btn_prev, btn_next, btn_end, btn_refresh, btn_ok})
        bottom->addWidget(paging);
    layout->addLayout(bottom);
}

void ArticleListWindow::showColumns(const QList<QPair<QString, int>> &columns)
{
    // Kept because each model reset loses the grid's column setup, and rowsRead applies it again
    // from here.
    m_columns = columns;
    applyColumns();
}

void ArticleListWindow::rowsRead()
{
    // Columns come first: the current index set below should lie in a column that is shown. Before
    // showColumns has been called m_columns is empty, first is -1 and no current row is set.
    applyColumns();
    // As a data set opens on its first row: the edits show it, and an action without a selection takes it.
    const int first = m_columns.isEmpty() ? -1 : m_rows.model()->columnOf(m_columns.first().first);
    // NoUpdate moves the current index without selecting the row, so rowsToWorkOn falls back to
    // row 0 while the select-all box stays unchecked.
    if (m_rows.model()->rowCount() > 0 && first >= 0)
        D_list->selectionModel()->setCurrentIndex(m_rows.model()->index(0, first),
                                                  QItemSelectionModel::NoUpdate);
    // A page read anew has no selection.
    showWhetherAllSelected();
}

// Fields the result does not contain are passed over, and columns not asked for are hidden. With
// columns id, title, link and a request for title alone, columns 0 and 2 are hidden.
void ArticleListWindow::applyColumns()
{
    // The rows are read in the order the grid shows their fields; every reading resets the grid's columns.
    const ArticleRowsModel *model = m_rows.model();
    QSet<int> shown;
    for (const auto &[field, width] : std::as_const(m_columns)) {
        const int column = model->columnOf(field);
        if (column < 0)
            continue;
        shown.insert(column);
        D_list->setColumnWidth(column, width);
    }
    for (int column = 0; column < model->columnCount(); ++column)
        D_list->setColumnHidden(column, !shown.contains(column));
}

// The first entry, "全部", carries an empty id and is chosen at the start. Without DM it stays the
// sole entry.
void ArticleListWindow::init()
{
    planlist->clearEntries();
    planlist->addEntry(QStringLiteral("全部"), QString());
    if (DM) {
        for (const auto &[name, id] : ReadPlanChoices(DM->FConnbase()))
            planlist->addEntry(name, id);
    }
    planlist->setCurrentIndex(0);
}

void ArticleListWindow::initlist()
{
    m_rows.firstPage();
}

// A window gets a show event again when it is restored, for example after being minimized.
// m_activated limits the loading to the first one, so the page the user had reached is kept.
void ArticleListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    initlist();
}

void ArticleListWindow::btn_firstClick()
{
    m_rows.firstPage();
}

void ArticleListWindow::btn_prevClick()
{
    m_rows.previousPage();
}

void ArticleListWindow::btn_nextClick()
{
    m_rows.nextPage();
}

void ArticleListWindow::btn_endClick()
{
    m_rows.lastPage();
}

void ArticleListWindow::btn_refreshClick()
{
    m_rows.refresh();
}

void ArticleListWindow::btn_okClick()
{
    accept();
}

QList<qint64> ArticleListWindow::rowsToWorkOn() const
{
    // By the selected ranges, not cell by cell: "全选" on a long search result selects thousands of rows.
    QList<int> rows;
    // Two ranges can cover the same row, and an id must not be handed on twice: ranges over rows 2
    // to 4 and 3 to 5 give 2, 3, 4, 5.
    QSet<int> seen;
    for (const QItemSelectionRange &range : D_list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (!seen.contains(row)) {
                seen.insert(row);
                rows.append(row);
            }
        }
    }
    if (rows.isEmpty() && D_list->currentIndex().isValid())
        rows.append(D_list->currentIndex().row());
    QList<qint64> ids;
    for (const int row : std::as_const(rows)) {
        // idAt answers 0 for a row without an id, and such a row is left out.
        if (const qint64 id = m_rows.idAt(row))
            ids.append(id);
    }
    return ids;
}

void ArticleListWindow::uncheckSelectAll()
{
    D_list->clearSelection();
    m_selectAll->setChecked(false);
}

void ArticleListWindow::markSelected(const ArticleMarks &marks, bool readAgain)
{
    if (m_rows.model()->rowCount() == 0)
        return;
    // Text still in an open editor is written first, because reading the rows again resets the
    // model and would drop it.
    commitPendingEdit();
    m_rows.markRows(rowsToWorkOn(), marks);
    // markRows already shows the new flags. Reading again matters when a mark takes rows out of
    // the filter, as a changed postflag does.
    if (readAgain)
        m_rows.refresh();
    uncheckSelectAll();
}

// An empty list returns before the question is asked. There is no refresh here because deleteRows
// shows the page again itself.
void ArticleListWindow::deleteSelected()
{
    if (m_rows.model()->rowCount() == 0 || !confirmed(DeleteQuestion))
        return;
    m_rows.deleteRows(rowsToWorkOn());
    uncheckSelectAll();
}

void ArticleListWindow::clearAll(const QString &question)
{
    if (!confirmed(question))
        return;
    commitPendingEdit();
    // A stop request left over from earlier work would end this clearing after its first batch.
    runState().StopRequested = false;
    // Events are handled between batches, so done can run inside m_rows.clearAll(). This flag
    // tells it to leave the rows alone while the loop still uses them.
    m_clearing = true;
    setWorking(true);
    m_rows.clearAll();
    m_clearing = false;
    if (m_closed) {
        // Closed meanwhile: the window only lets go of its rows now that the loop has ended.
        letGoOfRows();
        return;
    }
    m_rows.refresh();
    setWorking(false);
    uncheckSelectAll();
}

// Remembers exactly the controls it disables, so one that was already disabled before the work
// stays disabled after it.
void ArticleListWindow::setWorking(bool working)
{
    if (working) {
        m_workControls.clear();
        const auto controls = findChildren<QWidget *>();
        for (QWidget *control : controls) {
            const bool works = qobject_cast<QAbstractButton *>(control) ||
                               qobject_cast<QComboBox *>(control) || qobject_cast<QLineEdit *>(control) ||
                               qobject_cast<QAbstractSpinBox *>(control) || control == D_list;
            // btn_ok stays usable so the window can be closed during the work, and widgets in
            // other windows are left alone. A child of a control just disabled reports itself as
            // disabled too, so it is not recorded; it comes back with its parent.
            if (works && control != btn_ok && control->isEnabled() && control->window() == this) {
                control->setEnabled(false);
                m_workControls.append(control);
            }
        }
        return;
    }
    for (QWidget *control : std::as_const(m_workControls))
        control->setEnabled(true);
    m_workControls.clear();
}

void ArticleListWindow::selectAllClick(bool checked)
{
    if (checked)
        D_list->selectAll();
    else
        D_list->clearSelection();
    // On an empty page a click checks the box but selects nothing, so no selectionChanged follows;
    // this call unchecks it again.
    showWhetherAllSelected();
}

void ArticleListWindow::showWhetherAllSelected()
{
    const int rows = m_rows.model()->rowCount();
    // selectedRows counts rows selected across all their columns: with 99 of 100 selected the box
    // is unchecked. An empty page, where 0 would equal 0, is ruled out by rows > 0.
    m_selectAll->setChecked(rows > 0 && D_list->selectionModel()->selectedRows().size() == rows);
}

// Takes plain Delete on the grid as "delete the selected rows". While a cell editor is open the
// key is passed on, since there it belongs to the text.
bool ArticleListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == D_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier && !m_editors->editing()) {
        deleteSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ArticleListWindow::commitPendingEdit()
{
    m_editors->commitOpenEditor();
}

// Closes this window's rows before the console's query is opened again. It must run once per
// window, which m_closed ensures.
void ArticleListWindow::letGoOfRows()
{
    m_rows.close();
    consoleService().reopenPendingRows();
}

// OK, Escape and the title bar's close button all end here, and m_closed keeps a repeated call
// from releasing twice. The pending edit is committed before the rows go, because writing it needs
// the row's id from the model.
void ArticleListWindow::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        commitPendingEdit();
        WorkStateStop();
        // A clearing still running ends after its batch, and lets go of the rows itself.
        if (!m_clearing)
            letGoOfRows();
    }
    QDialog::done(result);
}

namespace {
// Both lists open the same way and differ just in their window class.
template <typename Window> void showList(QWidget *mainWindow)
{
    execModalWindow(globalWindow<Window>(), mainWindow, [](Window &) {});
}
} // namespace

void showUnpublishedList(QWidget *mainWindow)
{
    showList<TFrm_list>(mainWindow);
}

void showPublishedList(QWidget *mainWindow)
{
    showList<TFrm_clist>(mainWindow);
}
