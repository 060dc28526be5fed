#pragma once

#include "engine/platform/netstatus.h"

#include <QMainWindow>

#include <exception>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSortFilterProxyModel;
class QPushButton;
class QSystemTrayIcon;
class QTableView;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class GridFindDialog;
class IniFile;
class PendingRowsModel;
class WorkLogViews;

// False while the plan tree is being filled: check-state changes then are the fill's, not the user's.
extern bool PlanTreeReady;

// The main window of the program: the checked plans (CT_work), the current plan's pending rows (D_list), the
// five log views, the welcome page, the run buttons and the one-second timer, and the menus that open every
// configuration window. It shows and forwards: runs go to the run control, configuration windows to their
// openers, logic that needs no window to the plain routines of workconsole.h.
class TFrm_work : public QMainWindow, public NetStatusSink
{
    Q_OBJECT
public:
    explicit TFrm_work(QWidget *parent = nullptr);
    ~TFrm_work() override;

    // The one main window, or none.
    static TFrm_work *instance();

    // False when the window could not start (no settings row); the program then ends.
    bool isCreated() const { return m_created; }

    // Refills the plan tree from the database.
    void CT_work_init();
    // With rec, checks the plans remembered in BaseSettings.recplansel.
    void init_work(bool rec);
    // Checks or unchecks the first plan node with that id.
    void planselect(int planid, bool pstate);
    // True when the first node with that id is checked.
    bool chkplanselect(const QString &planid) const;
    // Ids of the checked plans in tree order.
    QStringList checkedPlanIds() const;
    // Draws the current plan in red again (after CurrentPlanId changed).
    void repaintPlanTree();

    // The application-wide exception handler: logs "错误：(" class ")" message in red.
    void TryExcepts(const QString &className, const QString &message);
    void TryExcepts(const std::exception &error);

    // The status bar's first panel and the progress bar (0 to 100) show the network clients' progress.
    void setNetStatusText(const QString &text) override;
    void setNetProgress(int position) override;
    int netProgress() const override;

    WorkLogViews &logViews() { return *m_logViews; }
    // "暂停定时": the timed plans are neither started nor stopped while it is checked.
    bool timedPlansPaused() const;
    // Brings the work record to the front (a warning the user should see was logged).
    void showWorkRecord();
    PendingRowsModel *pendingRows() { return m_pendingRows; }

    // Shows the welcome page; the remote page when it carries "Welcome to Orvinta", the local one otherwise.
    void loadWelcomePage();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    QWidget *buildControlPanel();
    void buildLogPages();
    void buildStatusBar();
    void buildMenus();
    void buildPlanTreeMenu();
    void buildTray();
    void createWindow();
    void applyPlacement(const IniFile &ini);
    void readRestartLimits(const IniFile &ini);
    void startAutomaticIfWanted(IniFile &ini);
    void showCurrentPlan();
    void checkWordSegmentationLibrary();
    void saveOnClose();

    QAction *addConfigAction(QMenu *menu, const QString &name, const QString &caption,
                             const QString &mode = QString());
    void openConfigWindow(const QString &name, const QString &mode);
    // Items whose window another area registers are enabled once it is registered.
    void refreshMenuItems();
    void openLockSettings();
    void switchLockOn();
    void openSite(const QString &path);

    void onPlanSelected(QTreeWidgetItem *current);
    void onPlanCheckChanged(QTreeWidgetItem *item);
    void onPlanDoubleClicked(QTreeWidgetItem *item);
    void onTreeContextMenu(const QPoint &pos);
    void setAllChecked(bool checked);
    void arrangeGridColumns();
    void buildGridExtras();
    void showGridFind();
    // The pending row shown at a grid index (the grid may show the rows sorted by a column).
    int pendingRowOf(const QModelIndex &gridIndex) const;
    void onGridClicked(const QModelIndex &index);
    void onGridDoubleClicked(const QModelIndex &index);
    void onTick();
    void updateRunButtons();
    void onManualButton(void (*start)());
    void toggleAutoRunFromTray();
    void hideApplication();
    void restoreApplication();
    void showResultInBrowser();

    bool m_created = false;
    bool m_activatedOnce = false;

    QTreeWidget *m_tree = nullptr; // CT_work
    QTableView *m_grid = nullptr;  // D_list
    QTabWidget *m_pages = nullptr; // Pageinfo
    QTextBrowser *m_webinfo = nullptr;
    QLabel *m_timeout = nullptr; // Ltimeout
    QCheckBox *m_pauseTimer = nullptr;
    QPushButton *m_btnAuto = nullptr;
    QPushButton *m_btnStop = nullptr;
    QPushButton *m_btnDol = nullptr;
    QPushButton *m_btnDof = nullptr;
    QToolButton *m_re2web = nullptr; // p_re2web
    QLabel *m_statusPanel = nullptr;
    QProgressBar *m_progress = nullptr; // PBar
    QTimer *m_timer = nullptr;          // Timer_timeout
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_planMenu = nullptr; // PM_work
    QAction *m_editPlan = nullptr;
    QAction *m_ballRun = nullptr;
    QList<QAction *> m_openerActions;
    QWidget *m_controlPanel = nullptr; // Pancontrol
    PendingRowsModel *m_pendingRows = nullptr;
    QSortFilterProxyModel *m_sortedRows = nullptr; // what D_list shows: the pending rows, sorted on request
    GridFindDialog *m_findDialog = nullptr;
    std::unique_ptr<WorkLogViews> m_logViews;
};
