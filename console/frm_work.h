#pragma once

#include "engine/data/articlejob.h"
#include "engine/platform/netstatus.h"
#include "engine/text/json.h"
#include "run/consoleservice.h"
#include "run/runhost.h"

#include <QKeySequence>
#include <QMainWindow>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QModelIndex;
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
class QWheelEvent;
class GridFindDialog;
class IniFile;
class PendingRowsModel;
class WorkLogViews;
struct WindowPlacement;

// The main window of the program: the checked plans (CT_work), the current plan's pending rows (D_list), the
// five log views, the welcome page, the run buttons and the one-second timer, and the menus that open every
// configuration window. It shows and forwards: runs go to the run control, configuration windows to their
// openers, logic that needs no window to plain routines beside it. The run pipeline sees it as its run host,
// the editor windows as the console service.
//
// The class is split over topic files: frm_work.cpp (layout, events, status bar, welcome page),
// frm_work_lifecycle.cpp (creation, closing, releases), frm_work_menus.cpp, frm_work_tray.cpp (tray and
// titles), frm_work_grid.cpp (pending rows), frm_work_plantree.cpp and frm_work_run.cpp (run buttons, timer).
class TFrm_work : public QMainWindow, public NetStatusSink, public RunHost, public ConsoleService
{
    Q_OBJECT
public:
    // Builds the widgets only. The program then wires the window into the services (its log views, status
    // bar, busy cursor, run host, console service) and runs createWindow().
    explicit TFrm_work(QWidget *parent = nullptr);
    ~TFrm_work() override;

    // The one main window, or none.
    static TFrm_work *instance();

    // The window's creation: settings, INI sections, font, placement, titles, plan tree, automatic start,
    // timer. False when the window could not start (no settings row); the program then ends.
    bool createWindow();
    bool isCreated() const { return m_created; }

    // ---- the plan tree (frm_work_plantree.cpp)
    void CT_work_init() override;
    void init_work(bool rec) override;
    // Checks or unchecks the first plan node with that id.
    void planselect(int planid, bool pstate);
    // True when the first node with that id is checked.
    bool chkplanselect(const QString &planid) const;
    // Ids of the checked plans in tree order.
    QStringList checkedPlanIds() const;
    void repaintPlanTree() override;

    // The application-wide exception handler: logs "错误：(" class ")" message in red.
    void TryExcepts(const QString &className, const QString &message);
    void TryExcepts(const std::exception &error);

    // The status bar's first panel and the progress bar (0 to 100) show the network clients' progress.
    void setNetStatusText(const QString &text) override;
    void setNetProgress(int position) override;
    int netProgress() const override;

    // The grid shows the busy cursor while a step works (the busyCursor service).
    void SetBusyCursor(bool busy);

    // One list round of the current plan, and the occasional update check; both run in the run pipeline.
    void workcjlist(bool Isauto);
    void updatesoft(bool Aforce);
    // One article (a row id, or empty for the current plan's next pending row), the choice of the current
    // plan, a plan's daily quota and a plan's validation; all run in the run pipeline.
    bool workfile(const QString &fileid);
    void workcurplan();
    bool plandayaction(const QString &planid, bool chkmode);
    bool chkplan(const QString &planid, int msgmode);

    WorkLogViews &logViews() { return *m_logViews; }
    // Brings the work record to the front (a warning the user should see was logged).
    void showWorkRecord();
    PendingRowsModel *pendingRows() { return m_pendingRows; }

    // Shows the welcome page; the remote page when it carries "Welcome to Orvinta", the local one otherwise.
    void loadWelcomePage();

    // Frees what was handed to releaseAfterEventLoop, newest first. The program calls it once its event loop
    // has returned; the window's destruction frees what is left.
    void releaseQueuedObjects();

    // The upload of an article's files to the user's server (the run pipeline's UploadArticleFiles).
    bool upload(TRDataFile &job, const TRDataPlan &plan, const Json &document);

    // ---- RunHost
    QList<PlanNode> planNodes() const override;
    void selectPlan(const QString &planId) override;
    void setPlanChecked(const QString &planId, bool checked) override;
    void setTitles(const QString &applicationTitle, const QString &windowCaption) override;
    void setTrayTexts(const TrayTexts &texts) override;
    void showIdleSeconds(int seconds) override;
    void enableRunButtons(const RunButtons &buttons) override;
    // "暂停定时": the timed plans are neither started nor stopped while it is checked.
    bool timedPlansPaused() const override;
    bool configWindowOpen() const override;
    bool reloadPendingRows(const QString &planId) override; // also the console service's
    bool refreshPendingRows() override;
    void setGridReadOnly(bool readOnly) override;
    void clearProgress() override;
    void closeMainWindow() override;
    void releaseAfterEventLoop(std::function<void()> release) override;

    // ---- ConsoleService
    void closePendingRows() override;
    void reopenPendingRows() override;
    QString recplansel() const override;
    void refillPlanTree() override;
    void applyDataFont() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // frm_work.cpp
    // An action with the object name the menus and tests find it by.
    static QAction *namedAction(QObject *parent, const QString &name, const QString &caption,
                                const QKeySequence &shortcut = {});
    void buildLayout();
    void buildLogPages();
    void buildStatusBar();
    void showResultInBrowser();

    // frm_work_lifecycle.cpp
    void applyPlacement(const IniFile &ini);
    WindowPlacement placementToSave() const;
    void readRestartLimits(const IniFile &ini);
    void startAutomaticIfWanted(IniFile &ini);
    void selectRememberedPlan();
    void checkWordSegmentationLibrary();
    void startTickTimer();
    void saveOnClose();

    // frm_work_menus.cpp
    void buildMenus();
    QAction *addConfigAction(QMenu *menu, const QString &name, const QString &caption,
                             const QString &mode = QString());
    void openConfigWindow(const QString &name, const QString &mode);
    // Items whose window another area registers are enabled once it is registered.
    void refreshMenuItems();
    void openLockSettings();
    void switchLockOn();
    void checkForUpdateByHand();
    void openSite(const QString &path);

    // frm_work_tray.cpp
    void buildTray();
    void showTrayIcon();
    void toggleAutoRunFromTray();
    void hideApplication();
    void restoreApplication();

    // frm_work_grid.cpp
    QTableView *buildGrid();
    void buildGridExtras();
    void arrangeGridColumns();
    void showGridFind();
    // The pending row shown at a grid index (the grid may show the rows sorted by a column).
    int pendingRowOf(const QModelIndex &gridIndex) const;
    void onGridClicked(const QModelIndex &index);
    void D_listDblClick(const QModelIndex &index);
    // One row per wheel step, as the arrow keys would move it.
    void moveGridRowByWheel(const QWheelEvent &wheel);

    // frm_work_plantree.cpp
    QTreeWidget *buildPlanTree();
    void buildPlanTreeMenu();
    void onPlanSelected(QTreeWidgetItem *current);
    void onPlanCheckChanged(QTreeWidgetItem *item);
    void onPlanDoubleClicked(QTreeWidgetItem *item);
    void onTreeContextMenu(const QPoint &pos);
    void setAllChecked(bool checked);

    // frm_work_run.cpp: the run buttons and the timer forward to the run control.
    QWidget *buildControlPanel();
    void Btn_dolClick();
    void btn_dofClick();
    void Btn_autoClick();
    void Btn_stopClick();
    void pausetimerClick();
    void Timer_timeoutTimer();

    bool m_created = false;
    bool m_activatedOnce = false;
    // False while the plan tree is being filled: check-state changes then are the fill's, not the user's.
    bool m_planTreeReady = false;
    bool m_pauseTimedPlans = false; // "暂停定时" is checked
    std::vector<std::function<void()>> m_releases;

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
    QAction *m_lock = nullptr; // N35
    QAction *m_ballRun = nullptr;
    QList<QAction *> m_openerActions;
    QWidget *m_controlPanel = nullptr; // Pancontrol
    PendingRowsModel *m_pendingRows = nullptr;
    QSortFilterProxyModel *m_sortedRows = nullptr; // what D_list shows: the pending rows, sorted on request
    GridFindDialog *m_findDialog = nullptr;
    std::unique_ptr<WorkLogViews> m_logViews;
};
