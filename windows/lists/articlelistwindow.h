#pragma once

#include "windows/lists/articlelistquery.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QTableView;
class GridEditorTracker;
class TCjComboBox;

// What the unpublished and the published article list share: the grid D_list over the window's rows, the
// select-all box, the paging buttons with "刷新" and "确定", deleting the selected rows, clearing every row
// in batches, and closing. The window shows and forwards; ArticleListQuery reads and writes the rows.
//
// While a list is open the work console's pending-row query is closed; it is opened again when the list
// closes. Closing the list while its rows are being cleared stops the clearing after the current batch;
// the window lets go of its rows only once the clearing has ended.
class ArticleListWindow : public QDialog
{
    Q_OBJECT
public:
    ~ArticleListWindow() override;

    // Fills the plan list (and, in the published list, the dates).
    virtual void init();
    // Shows the first page of every row of the window.
    void initlist();

    ArticleListQuery &rows() { return m_rows; }

    void btn_firstClick();
    void btn_prevClick();
    void btn_nextClick();
    void btn_endClick();
    void btn_refreshClick();
    void btn_okClick();

protected:
    struct Layout
    {
        QString objectName;
        QString caption;
        QSize clientSize;
        bool published = false;
        const char *selectAllName;
    };
    ArticleListWindow(const Layout &layout, QWidget *parent);

    // Lays out the window: the given top rows, the grid, then the select-all box, the given buttons and the
    // paging buttons.
    void buildLayout(const QList<QLayout *> &topRows, const QList<QPushButton *> &actions);
    QPushButton *makeButton(const char *name, const QString &caption, const QString &hint = QString());
    // Shows these fields with these widths (in the order the rows are read), the grid's other columns hidden.
    void showColumns(const QList<QPair<QString, int>> &columns);

    // The rows the actions work on: the selected ones, or the current row when none is selected.
    QList<qint64> rowsToWorkOn() const;
    void markSelected(const ArticleMarks &marks, bool readAgain);
    void deleteSelected();
    void clearAll(const QString &question);
    // The select-all box's click: selects or unselects every row of the page.
    void selectAllClick(bool checked);
    void showWhetherAllSelected();
    // Starting work is refused while every row is being cleared.
    virtual void setWorking(bool working);
    void uncheckSelectAll();

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TCjComboBox *planlist = nullptr;
    QTableView *D_list = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QPushButton *btn_first = nullptr;
    QPushButton *btn_prev = nullptr;
    QPushButton *btn_next = nullptr;
    QPushButton *btn_end = nullptr;
    QPushButton *btn_refresh = nullptr;
    QPushButton *btn_ok = nullptr;

private:
    void rowsRead();
    void applyColumns();
    void commitPendingEdit();
    void letGoOfRows();

    ArticleListQuery m_rows;
    GridEditorTracker *m_editors = nullptr;
    QList<QPair<QString, int>> m_columns;
    QList<QWidget *> m_workControls;
    bool m_activated = false;
    bool m_clearing = false;
    bool m_closed = false;
};

// Opens a list window kept in its one global reference, modally over the main window, and frees it once
// it is closed (the registered openers of the console's "文章列表" menu).
void showUnpublishedList(QWidget *mainWindow);
void showPublishedList(QWidget *mainWindow);
