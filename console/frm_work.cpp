#include "console/frm_work.h"

#include "version.h"

#include "console/configwindows.h"
#include "console/logview.h"
#include "console/pendingrows.h"
#include "console/workconsole.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/pagedecode.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/clock.h"
#include "engine/platform/inifile.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/platform/worklog.h"
#include "engine/text/random.h"
#include "gui/gridfind.h"
#include "gui/grouptreeview.h"
#include "run/runcontrol.h"
#include "run/wordseg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cxxabi.h>

bool PlanTreeReady = false;

namespace {

const QString kProductTitle = QStringLiteral("Orvinta3");
const QString kProductVersionText = QStringLiteral("v") + QString::fromLatin1(OvProductVersion);

TFrm_work *g_instance = nullptr;

QString windowCaption()
{
    return kProductTitle + QStringLiteral(" ") + kProductVersionText;
}

QString demangled(const char *name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromLatin1(status == 0 && text ? text.get() : name);
}

bool isPlanNode(const QTreeWidgetItem *item)
{
    return item && item->parent();
}

QPushButton *runButton(const QString &name, const QString &caption,
                       QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid #003a74;background:#f4f4f0;padding:2px 8px}"
                       "QPushButton:disabled{color:#a0a0a0;border-color:#b0b0b0}"));
    if (icon != QStyle::SP_CustomBase)
        button->setIcon(QApplication::style()->standardIcon(icon));
    return button;
}

QAction *namedAction(QObject *parent, const QString &name, const QString &caption,
                     const QKeySequence &shortcut = {})
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// Writes an INI step of creation or closing; a failure is a warning in the work record.
void iniStep(const std::function<bool()> &step)
{
    try {
        if (!step())
            AddWorkLog(WorkView::Info,
                       QStringLiteral("警告：") + QStringLiteral("无法写入 ") + DataConfig.inipathname,
                       LogColour::Red);
    } catch (const std::exception &error) {
        AddWorkLog(WorkView::Info, QStringLiteral("警告：") + QString::fromUtf8(error.what()),
                   LogColour::Red);
    }
}

} // namespace

TFrm_work::TFrm_work(QWidget *parent) : QMainWindow(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("TFrm_work"));
    setWindowTitle(QStringLiteral("主窗口"));
    resize(924, 632);
    setMinimumSize(480, 320);
    buildLayout();
    buildMenus();
    buildTray();
    createWindow();
}

TFrm_work::~TFrm_work()
{
    if (m_timer)
        m_timer->stop();
    services().busyCursor = {};
    if (services().netStatus == this)
        services().netStatus = nullptr;
    m_logViews.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

TFrm_work *TFrm_work::instance()
{
    return g_instance;
}

// ---- layout ------------------------------------------------------------------------------------------

void TFrm_work::buildLayout()
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("mainSplitter"));

    m_controlPanel = new QWidget;
    m_controlPanel->setObjectName(QStringLiteral("Pancontrol"));
    auto *left = new QVBoxLayout(m_controlPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("CT_work"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(20);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(m_tree, 1);
    left->addWidget(buildControlPanel());

    auto *info = new QSplitter(Qt::Vertical);
    info->setObjectName(QStringLiteral("Paninfo"));
    info->setHandleWidth(6);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("D_list"));
    m_grid->setMinimumHeight(50);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->setStyleSheet(QStringLiteral("QTableView{alternate-background-color:#edf9f5}"));
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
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
    connect(m_pendingRows, &QAbstractItemModel::modelReset, this, [this] { arrangeGridColumns(); });
    info->addWidget(m_grid);

    auto *sizePanel = new QWidget;
    sizePanel->setObjectName(QStringLiteral("SizePanel1"));
    auto *sizeLayout = new QVBoxLayout(sizePanel);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("Pageinfo"));
    m_pages->setTabPosition(QTabWidget::South);
    sizeLayout->addWidget(m_pages);
    info->addWidget(sizePanel);
    info->setStretchFactor(0, 1);
    info->setStretchFactor(1, 2);
    buildLogPages();

    splitter->addWidget(m_controlPanel);
    splitter->addWidget(info);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({255, 669});
    setCentralWidget(splitter);
    buildStatusBar();
    services().netStatus = this;
    buildPlanTreeMenu();

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onPlanSelected(current); });
    connect(m_tree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item) { onPlanCheckChanged(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { onPlanDoubleClicked(item); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { onTreeContextMenu(pos); });
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { onGridClicked(index); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { onGridDoubleClicked(index); });
}

QWidget *TFrm_work::buildControlPanel()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panc2"));
    panel->setFixedHeight(125);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 6);

    m_timeout = new QLabel(QStringLiteral("0"));
    m_timeout->setObjectName(QStringLiteral("Ltimeout"));
    m_pauseTimer = new QCheckBox(QStringLiteral("暂停定时"));
    m_pauseTimer->setObjectName(QStringLiteral("pausetimer"));
    auto *waitRow = new QHBoxLayout;
    waitRow->addWidget(new QLabel(QStringLiteral("等待时间:")));
    waitRow->addWidget(m_timeout, 1);
    waitRow->addWidget(m_pauseTimer);
    grid->addLayout(waitRow, 0, 0, 1, 3);

    m_btnAuto = runButton(QStringLiteral("Btn_auto"), QStringLiteral("开始"), QStyle::SP_MediaPlay);
    m_btnStop = runButton(QStringLiteral("Btn_stop"), QStringLiteral("停止"), QStyle::SP_MediaStop);
    m_btnStop->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("自动")), 1, 0);
    grid->addWidget(m_btnAuto, 1, 1);
    grid->addWidget(m_btnStop, 1, 2);

    m_btnDol = runButton(QStringLiteral("Btn_dol"), QStringLiteral("采集目录"));
    m_btnDof = runButton(QStringLiteral("btn_dof"), QStringLiteral("采集文章"));
    grid->addWidget(new QLabel(QStringLiteral("手动")), 2, 0);
    grid->addWidget(m_btnDol, 2, 1);
    grid->addWidget(m_btnDof, 2, 2);

    connect(m_btnAuto, &QPushButton::clicked, this, [] { runControl().startAuto(); });
    connect(m_btnStop, &QPushButton::clicked, this, [] { runControl().stopAuto(); });
    connect(m_btnDol, &QPushButton::clicked, this,
            [this] { onManualButton([] { runControl().listRoundByHand(); }); });
    connect(m_btnDof, &QPushButton::clicked, this,
            [this] { onManualButton([] { runControl().articleByHand(); }); });
    return panel;
}

void TFrm_work::buildLogPages()
{
    m_webinfo = new QTextBrowser;
    m_webinfo->setObjectName(QStringLiteral("Webinfo"));
    m_webinfo->setOpenLinks(false);
    m_webinfo->setFrameShape(QFrame::NoFrame);
    m_webinfo->setContextMenuPolicy(Qt::NoContextMenu);
    m_webinfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_webinfo->setSearchPaths({ProgramFolder()});
    connect(m_webinfo, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (isWebLink(url.toString()))
            openExternalUrl(url);
    });
    m_pages->addTab(m_webinfo, QStringLiteral("欢迎"));
    m_logViews = std::make_unique<WorkLogViews>(m_pages, m_webinfo);
    services().workLog = m_logViews.get();

    auto *clear = namedAction(this, QStringLiteral("viewclear"), QStringLiteral("清除记录"));
    connect(clear, &QAction::triggered, this, [this] { m_logViews->clearFocusedView(); });
    for (WorkView which : AllWorkViews) {
        WorkLogView *view = m_logViews->view(which);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [view, clear](const QPoint &pos) {
            view->setFocus();
            QMenu menu;
            menu.setObjectName(QStringLiteral("PM_view"));
            menu.addAction(clear);
            menu.exec(view->mapToGlobal(pos));
        });
    }

    WorkLogView *result = m_logViews->view(WorkView::codeview_result);
    m_re2web = new QToolButton(result);
    m_re2web->setObjectName(QStringLiteral("p_re2web"));
    m_re2web->setFixedSize(36, 36);
    m_re2web->setAutoRaise(true); // a raised frame only while the mouse is over it
    m_re2web->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_re2web->setIconSize(QSize(24, 24));
    m_re2web->setToolTip(QStringLiteral("在默认浏览器中显示返回信息；") + u'\n' +
                         QStringLiteral("当返回信息内容为较多HTML代码时，此功能有助于阅读。"));
    connect(m_re2web, &QToolButton::clicked, this, [this] { showResultInBrowser(); });
    result->installEventFilter(this);
}

void TFrm_work::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("SBar"));
    bar->setSizeGripEnabled(false);
    m_statusPanel = new QLabel;
    m_statusPanel->setObjectName(QStringLiteral("SBarPanel0"));
    m_statusPanel->setFixedWidth(255);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("PBar"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(14);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    bar->addWidget(m_statusPanel);
    bar->addWidget(m_progress, 1);
    m_controlPanel->installEventFilter(this); // panel 0 follows the left panel's width
}

void TFrm_work::buildPlanTreeMenu()
{
    m_planMenu = new QMenu(this);
    m_planMenu->setObjectName(QStringLiteral("PM_work"));
    m_editPlan = namedAction(this, QStringLiteral("editplan"), QStringLiteral("编辑方案"),
                             QKeySequence(QStringLiteral("Alt+P")));
    auto *selAll = namedAction(this, QStringLiteral("selall"), QStringLiteral("全部选中"),
                               QKeySequence(QStringLiteral("Alt+S")));
    auto *unselAll = namedAction(this, QStringLiteral("unselall"), QStringLiteral("全部取消"),
                                 QKeySequence(QStringLiteral("Alt+U")));
    auto *expand = namedAction(this, QStringLiteral("Expand"), QStringLiteral("展开全部"),
                               QKeySequence(QStringLiteral("Alt+E")));
    auto *collapse = namedAction(this, QStringLiteral("Collapse"), QStringLiteral("折叠全部"),
                                 QKeySequence(QStringLiteral("Alt+L")));
    m_planMenu->addAction(m_editPlan);
    m_planMenu->addSeparator();
    m_planMenu->addAction(selAll);
    m_planMenu->addAction(unselAll);
    m_planMenu->addSeparator();
    m_planMenu->addAction(expand);
    m_planMenu->addAction(collapse);
    addActions({m_editPlan, selAll, unselAll, expand, collapse});

    connect(m_editPlan, &QAction::triggered, this, [this] { onPlanDoubleClicked(m_tree->currentItem()); });
    connect(selAll, &QAction::triggered, this, [this] { setAllChecked(true); });
    connect(unselAll, &QAction::triggered, this, [this] { setAllChecked(false); });
    connect(expand, &QAction::triggered, this, [this] {
        m_tree->expandAll();
        m_tree->scrollToTop();
    });
    connect(collapse, &QAction::triggered, this, [this] {
        m_tree->collapseAll();
        m_tree->scrollToTop();
    });
}

// ---- menus -------------------------------------------------------------------------------------------

QAction *TFrm_work::addConfigAction(QMenu *menu, const QString &name, const QString &caption,
                                    const QString &mode)
{
    QAction *action = namedAction(this, name, caption);
    // Windows that other areas have not registered yet are shown but cannot be opened: refreshMenuItems
    // enables the actions of this list whose windows are there.
    m_openerActions.append(action);
    connect(action, &QAction::triggered, this, [this, name, mode] { openConfigWindow(name, mode); });
    menu ? menu->addAction(action) : menuBar()->addAction(action);
    return action;
}

void TFrm_work::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *system = bar->addMenu(QStringLiteral("系统"));
    addConfigAction(system, QStringLiteral("N12"), QStringLiteral("基本设置"));
    addConfigAction(system, QStringLiteral("N18"), QStringLiteral("导入旧版配置"), QStringLiteral("import"));
    addConfigAction(system, QStringLiteral("N19"), QStringLiteral("备份与恢复"), QStringLiteral("backup"));
    QAction *lockSettings = namedAction(this, QStringLiteral("N34"), QStringLiteral("锁定设置"));
    m_openerActions.append(lockSettings);
    connect(lockSettings, &QAction::triggered, this, [this] { openLockSettings(); });
    system->addAction(lockSettings);
    system->addSeparator();
    QAction *quit = namedAction(this, QStringLiteral("N14"), QStringLiteral("退出"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    system->addAction(quit);

    addConfigAction(nullptr, QStringLiteral("N4"), QStringLiteral("制订方案"));
    addConfigAction(nullptr, QStringLiteral("N1"), QStringLiteral("采集配置"));
    addConfigAction(nullptr, QStringLiteral("N2"), QStringLiteral("中间配置"));
    addConfigAction(nullptr, QStringLiteral("N3"), QStringLiteral("发布配置"));
    QMenu *advanced = bar->addMenu(QStringLiteral("高级"));
    addConfigAction(advanced, QStringLiteral("N21"), QStringLiteral("中文分词"));
    QMenu *lists = bar->addMenu(QStringLiteral("文章列表"));
    addConfigAction(lists, QStringLiteral("N71"), QStringLiteral("未发布文章"));
    addConfigAction(lists, QStringLiteral("N72"), QStringLiteral("已发布文章"));
    QAction *lock = namedAction(this, QStringLiteral("N35"), QStringLiteral("锁定"));
    connect(lock, &QAction::triggered, this, [this] { switchLockOn(); });
    bar->addAction(lock);

    QMenu *help = bar->addMenu(QStringLiteral("帮助"));
    const auto addSiteAction = [this, help](const QString &name, const QString &caption,
                                            const QString &path) {
        QAction *action = namedAction(this, name, caption);
        connect(action, &QAction::triggered, this, [this, path] { openSite(path); });
        help->addAction(action);
    };
    addSiteAction(QStringLiteral("N5"), QStringLiteral("帮助中心"), QStringLiteral("/service"));
    QAction *update = namedAction(this, QStringLiteral("N9"), QStringLiteral("检查更新"));
    m_openerActions.append(update);
    connect(update, &QAction::triggered, this, [] {
        if (runState().Working) {
            prompts().information(WorkingMessage);
            return;
        }
        const ConfigWindowOpener checkForUpdate = configWindowOpener(QStringLiteral("N9"));
        if (!checkForUpdate)
            return;
        const bool wasAuto = runState().AutoMode;
        runState().AutoMode = false;
        checkForUpdate(QString());
        runState().AutoMode = wasAuto;
    });
    help->addAction(update);
    addSiteAction(QStringLiteral("N30"), QStringLiteral("更新日志"),
                  QStringLiteral("/product/updatelog3.asp"));
    addSiteAction(QStringLiteral("N28"), QStringLiteral("使用手册"), QStringLiteral("/help"));
    addSiteAction(QStringLiteral("NSite"), QStringLiteral("OV网站"), QString());
    help->addSeparator();
    QAction *about = namedAction(this, QStringLiteral("NAbout"), QStringLiteral("关于 OV"));
    m_openerActions.append(about);
    connect(about, &QAction::triggered, this, [] {
        if (const ConfigWindowOpener aboutBox = configWindowOpener(QStringLiteral("NAbout")))
            runConfigGuard([&] { aboutBox(QString()); }, {false, false});
    });
    help->addAction(about);
    refreshMenuItems();
}

void TFrm_work::refreshMenuItems()
{
    for (QAction *action : std::as_const(m_openerActions))
        action->setEnabled(bool(configWindowOpener(action->objectName())));
}

void TFrm_work::openConfigWindow(const QString &name, const QString &mode)
{
    const ConfigWindowOpener opener = configWindowOpener(name);
    if (!opener)
        return;
    runConfigGuard([&] { opener(mode); });
}

void TFrm_work::openLockSettings()
{
    const ConfigWindowOpener opener = configWindowOpener(QStringLiteral("N34"));
    if (opener)
        runConfigGuard([&] { opener(QString()); }, {true, false});
}

void TFrm_work::switchLockOn()
{
    if (BaseSettings.lockpwd.trimmed().isEmpty())
        openLockSettings();
    if (BaseSettings.lockpwd.trimmed().isEmpty())
        return;
    DataConfig.islock = true;
    prompts().information(QStringLiteral("软件配置窗口已经锁定"));
}

void TFrm_work::openSite(const QString &path)
{
    const QString site = productSiteAddress();
    if (site.isEmpty()) {
        prompts().information(QStringLiteral("没有设置产品网站地址（Orvinta.ini [product] site）"));
        return;
    }
    openExternalUrl(QUrl(site + path));
}

// ---- tray --------------------------------------------------------------------------------------------

void TFrm_work::buildTray()
{
    auto *show = namedAction(this, QStringLiteral("ballshow"), QStringLiteral("显示主窗口"));
    m_ballRun = namedAction(this, QStringLiteral("ballrun"), QStringLiteral("自动运行"));
    m_ballRun->setCheckable(true);
    auto *exit = namedAction(this, QStringLiteral("ballexit"), QStringLiteral("退出"));
    connect(show, &QAction::triggered, this, [this] { restoreApplication(); });
    connect(m_ballRun, &QAction::triggered, this, [this] { toggleAutoRunFromTray(); });
    connect(exit, &QAction::triggered, this, &QWidget::close);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PM_ball"));
    menu->addActions({show, m_ballRun, exit});
    m_tray = new QSystemTrayIcon(QApplication::windowIcon().isNull()
                                     ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                     : QApplication::windowIcon(),
                                 this);
    m_tray->setObjectName(QStringLiteral("tray"));
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreApplication();
    });
    m_tray->show();
}

void TFrm_work::toggleAutoRunFromTray()
{
    // The action toggled itself already: its new state says which way to go.
    const bool on = m_ballRun->isChecked();
    m_btnAuto->setEnabled(!on);
    m_btnStop->setEnabled(on);
    runState().AutoMode = on;
}

void TFrm_work::hideApplication()
{
    if (m_tray)
        hide();
}

void TFrm_work::restoreApplication()
{
    showNormal();
    raise();
    activateWindow();
}

// ---- creation, activation, closing -------------------------------------------------------------------

void TFrm_work::createWindow()
{
    services().busyCursor = [this](bool busy) {
        if (busy)
            m_grid->setCursor(Qt::BusyCursor);
        else
            m_grid->unsetCursor();
    };

    LoadBaseSettings();
    if (!BaseSettings.have) {
        prompts().error(QStringLiteral("数据库损坏，无法运行软件"));
        m_activatedOnce = true; // the welcome page is never loaded
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    InitIniPath();
    IniFile ini(DataConfig.inipathname);
    iniStep([&] {
        syncProductSection(ini, DM ? DM->FConnbase() : QSqlDatabase(),
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        return true;
    });

    iniOptions().DataFontName = ini.readString(OvIni::Base, OvIni::BaseDataFont, OvIni::DefaultDataFont);
    QFont windowFont(iniOptions().DataFontName);
    windowFont.setPixelSize(12);
    setFont(windowFont);
    QFont hintFont(iniOptions().DataFontName);
    hintFont.setPointSize(9);
    QToolTip::setFont(hintFont);

    applyPlacement(ini);

    setWindowTitle(windowCaption());
    if (m_tray) {
        m_tray->setToolTip(windowCaption() + QStringLiteral("\n") +
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        m_tray->showMessage(kProductTitle, kProductVersionText, QSystemTrayIcon::Information, 100);
    }
    readRestartLimits(ini);
    CT_work_init();
    startAutomaticIfWanted(ini);
    showCurrentPlan();
    checkWordSegmentationLibrary();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer_timeout"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { onTick(); });
    m_timer->start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { runControl().releaseAfterRun(); });
    m_created = true;
}

void TFrm_work::applyPlacement(const IniFile &ini)
{
    const WindowPlacement p = readPlacement(ini);
    if (p.width > 0)
        resize(p.width, height());
    if (p.height > 0) {
        resize(width(), p.height);
        move(p.left >= 0 ? p.left : x(), p.top >= 0 ? p.top : y());
        return;
    }
    // Without a remembered height the window stays centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrm_work::readRestartLimits(const IniFile &ini)
{
    iniOptions().RestartAfterErrors = ini.readInteger(OvIni::Base, OvIni::BaseAccErr, 0);
    iniOptions().RestartAfterHours = ini.readInteger(OvIni::Base, OvIni::BaseReboot, 0);
    ReadInflateBodyLimit(ini);
    ProgramStartTick() = monotonicMsecs();
}

void TFrm_work::startAutomaticIfWanted(IniFile &ini)
{
    const bool wanted = autoStartWanted(BaseSettings.isauto, QCoreApplication::arguments());
    if (wanted) {
        runState().CurrentPlanId = ini.readString(OvIni::Base, OvIni::BaseCurPlanId);
        iniStep([&] { return ini.writeString(OvIni::Base, OvIni::BaseCurPlanId, QString()); });
    }
    // The remembered selection comes back at every start, not only at an automatic one.
    init_work(true);
    if (wanted)
        runState().AutoMode = true;
}

void TFrm_work::showCurrentPlan()
{
    // The grid shows the remembered current plan, or else the first checked one.
    QTreeWidgetItem *node =
        runState().CurrentPlanId.isEmpty() ? nullptr : FindTreeNodeById(runState().CurrentPlanId, m_tree);
    if (!node) {
        const QStringList checked = checkedPlanIds();
        node = checked.isEmpty() ? nullptr : FindTreeNodeById(checked.first(), m_tree);
    }
    if (node)
        m_tree->setCurrentItem(node);
}

void TFrm_work::checkWordSegmentationLibrary()
{
    const QString library = ProgramFolder() + WordSegLibraryFile;
    BaseSettings.wsisvalid = QFileInfo::exists(library);
    if (!BaseSettings.wsisvalid)
        AddWorkLog(WorkView::Info,
                   QStringLiteral("警告：\"") + library + QStringLiteral("\"文件丢失，无法启用分词"),
                   LogColour::Purple);
}

bool TFrm_work::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // The first activation loads the welcome page; without a window manager a window is never activated,
    // so being shown the first time counts as well.
    const bool firstShow = event->type() == QEvent::WindowActivate || event->type() == QEvent::Show;
    if (firstShow && !m_activatedOnce) {
        m_activatedOnce = true;
        repaint();
        // Fetching the page pumps events: it runs after the activation has been handled.
        QTimer::singleShot(0, this, [this] { loadWelcomePage(); });
    }
    return handled;
}

void TFrm_work::loadWelcomePage()
{
    // Without an update server configured the local page is shown straight away.
    const QString base = updateBaseAddress();
    const QString url =
        base.isEmpty() ? QString() : base + QStringLiteral("/update/mwelcome.html?") + RandomAlnum(3);
    m_webinfo->setHtml(welcomePageHtml(url));
    if (BaseSettings.autoupdate) {
        if (const ConfigWindowOpener checkForUpdate = configWindowOpener(QStringLiteral("N9")))
            checkForUpdate(QString());
    }
}

void TFrm_work::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] { hideApplication(); });
}

void TFrm_work::closeEvent(QCloseEvent *event)
{
    runState().StopRequested = true;
    if (m_timer)
        m_timer->stop();
    saveOnClose();
    runControl().abortTransfers();
    AbortHttp();
    event->accept();
}

void TFrm_work::saveOnClose()
{
    if (!m_created)
        return;
    BaseSettings.recplansel = planSelectionText(checkedPlanIds());
    if (DM)
        saveRememberedSelections(DM->FConnbase());
    IniFile ini(DataConfig.inipathname);
    iniStep([&] {
        const QRect frame = geometry();
        return writePlacement(ini, {frame.top(), frame.left(), frame.width(), frame.height()}) &&
               ini.writeString(OvIni::Base, OvIni::BaseCurPlanId, runState().CurrentPlanId);
    });
}

// ---- exceptions --------------------------------------------------------------------------------------

void TFrm_work::TryExcepts(const QString &className, const QString &message)
{
    try {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：(") + className + QStringLiteral(")") + message,
                   LogColour::Red);
    } catch (...) {
        // The handler itself never raises.
    }
}

void TFrm_work::TryExcepts(const std::exception &error)
{
    TryExcepts(demangled(typeid(error).name()), QString::fromUtf8(error.what()));
}

// ---- plan tree ---------------------------------------------------------------------------------------

void TFrm_work::CT_work_init()
{
    const QSignalBlocker block(m_tree);
    // A settings database that cannot be read leaves the tree as it was; the user is told.
    if (!FillPlanCheckTree(m_tree, DM ? DM->FConnbase() : QSqlDatabase(), QStringLiteral("plan"),
                           PlanTreeReady))
        AddWorkLog(WorkView::Info, QStringLiteral("错误：无法读取方案列表"), LogColour::Red);
    m_tree->expandAll();
    PlanTreeReady = true;
    repaintPlanTree();
}

void TFrm_work::init_work(bool rec)
{
    if (!rec || BaseSettings.recplansel.isEmpty())
        return;
    const QStringList ids = planSelectionIds(BaseSettings.recplansel);
    const QSignalBlocker block(m_tree);
    for (QTreeWidgetItem *node : treeNodesInOrder(m_tree))
        if (ids.contains(nodeData(node).id))
            node->setCheckState(0, Qt::Checked);
    syncGroupCheckStates(m_tree);
}

void TFrm_work::planselect(int planid, bool pstate)
{
    // A plain change of state: only the user's own check of a plan is validated.
    const QSignalBlocker block(m_tree);
    if (QTreeWidgetItem *node = FindTreeNodeById(QString::number(planid), m_tree)) {
        node->setCheckState(0, pstate ? Qt::Checked : Qt::Unchecked);
        syncGroupCheckState(node->parent());
    }
}

bool TFrm_work::chkplanselect(const QString &planid) const
{
    if (planid.isEmpty())
        return false;
    const QTreeWidgetItem *node = FindTreeNodeById(planid, m_tree);
    return node && node->checkState(0) == Qt::Checked;
}

QStringList TFrm_work::checkedPlanIds() const
{
    QStringList ids;
    for (QTreeWidgetItem *node : treeNodesInOrder(m_tree))
        if (isPlanNode(node) && node->checkState(0) == Qt::Checked)
            ids.append(nodeData(node).id);
    return ids;
}

void TFrm_work::repaintPlanTree()
{
    const QSignalBlocker block(m_tree);
    for (QTreeWidgetItem *node : treeNodesInOrder(m_tree)) {
        const bool current =
            !runState().CurrentPlanId.isEmpty() && nodeData(node).id == runState().CurrentPlanId;
        node->setForeground(0, current ? QBrush(Qt::red) : QBrush());
    }
}

void TFrm_work::onPlanSelected(QTreeWidgetItem *current)
{
    if (!isPlanNode(current))
        return;
    runState().CurrentPlanId = nodeData(current).id;
    if (!runState().Working && !reloadPendingRows(runState().CurrentPlanId))
        AddWorkLog(WorkView::Info, QStringLiteral("错误：无法读取方案的待处理文章：") + current->text(0),
                   LogColour::Red);
    if (!chkplanselect(runState().CurrentPlanId))
        runState().CurrentPlanId.clear();
    repaintPlanTree();
}

void TFrm_work::onPlanCheckChanged(QTreeWidgetItem *item)
{
    if (!item || !PlanTreeReady)
        return;
    if (!isPlanNode(item)) {
        item->setExpanded(true);
        // A group checked or unchecked carries its plans along without asking about each of them.
        if (item->checkState(0) != Qt::PartiallyChecked) {
            const QSignalBlocker block(m_tree);
            setChildrenCheckState(item, item->checkState(0));
        }
        return;
    }
    // A plan checked by itself (its group not checked as a whole) must be fit to run.
    if (item->checkState(0) == Qt::Checked && item->parent()->checkState(0) != Qt::Checked) {
        if (runControl().checkPlan(nodeData(item).id)) {
            if (m_tree->currentItem() == item)
                runState().CurrentPlanId = nodeData(item).id;
        } else {
            const QSignalBlocker block(m_tree);
            item->setCheckState(0, Qt::Unchecked);
            showWorkRecord();
        }
    }
    const QSignalBlocker block(m_tree);
    syncGroupCheckState(item->parent());
    repaintPlanTree();
}

void TFrm_work::onPlanDoubleClicked(QTreeWidgetItem *item)
{
    if (!isPlanNode(item))
        return;
    bool numeric = false;
    const int id = nodeData(item).id.toInt(&numeric);
    if (!numeric)
        return;
    BaseSettings.recplan = id;
    openConfigWindow(QStringLiteral("N4"), QString());
}

void TFrm_work::onTreeContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *clicked = m_tree->itemAt(pos);
    if (clicked)
        m_tree->setCurrentItem(clicked);
    m_editPlan->setVisible(isPlanNode(clicked));
    m_planMenu->exec(m_tree->viewport()->mapToGlobal(pos));
}

void TFrm_work::setAllChecked(bool checked)
{
    const QSignalBlocker block(m_tree);
    for (QTreeWidgetItem *node : treeNodesInOrder(m_tree))
        node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool TFrm_work::timedPlansPaused() const
{
    return m_pauseTimer->isChecked();
}

void TFrm_work::showWorkRecord()
{
    m_pages->setCurrentWidget(m_logViews->view(WorkView::Info));
}

// ---- grid --------------------------------------------------------------------------------------------

void TFrm_work::arrangeGridColumns()
{
    QHeaderView *header = m_grid->horizontalHeader();
    const QStringList &shown = PendingRowsModel::shownFields();
    static const QList<int> widths = {420, 30, 30, 30, 30, 14};
    for (int column = 0; column < m_pendingRows->columnCount(); ++column)
        m_grid->setColumnHidden(column, true);
    for (int i = 0; i < shown.size(); ++i) {
        const int column = m_pendingRows->columnOf(shown[i]);
        if (column < 0)
            continue;
        m_grid->setColumnHidden(column, false);
        header->moveSection(header->visualIndex(column), i);
        m_grid->setColumnWidth(column, widths[i]);
    }
    header->setStretchLastSection(false);
    const int title = m_pendingRows->columnOf(QStringLiteral("title"));
    if (title >= 0)
        header->setSectionResizeMode(title, QHeaderView::Stretch);
}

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

void TFrm_work::onGridDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.column() == m_pendingRows->columnOf(QStringLiteral("link")))
        return;
    if (runState().Working) {
        prompts().information(WorkingMessage);
        return;
    }
    runControl().articleOfRow(
        m_pendingRows->fieldValue(pendingRowOf(index), QStringLiteral("id")).toString());
}

void TFrm_work::buildGridExtras()
{
    // A click on a column title sorts by that column (again: the other way round); a double click on a
    // title's edge fits the column to its contents (the table view's own behaviour); Ctrl+F finds rows.
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        if (column >= 0)
            fetchAllRows(m_sortedRows);
        m_sortedRows->sort(column, order);
    });
    // A reloaded query comes in its own order.
    connect(m_pendingRows, &QAbstractItemModel::modelReset, this,
            [header] { header->setSortIndicator(-1, Qt::AscendingOrder); });

    auto *find = namedAction(m_grid, QStringLiteral("gridfind"), QStringLiteral("查找"), QKeySequence::Find);
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_grid->addAction(find);
    connect(find, &QAction::triggered, this, [this] { showGridFind(); });
}

void TFrm_work::showGridFind()
{
    if (!m_findDialog)
        m_findDialog = new GridFindDialog(m_grid, this);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

// ---- run buttons and the timer -----------------------------------------------------------------------

void TFrm_work::onManualButton(void (*start)())
{
    if (runState().Working) {
        prompts().information(WorkingMessage);
        return;
    }
    start();
}

void TFrm_work::onTick()
{
    try {
        m_timeout->setText(QString::number(runState().IdleSeconds));
        RunControl::Step step = runControl().tick();
        if (step)
            QTimer::singleShot(0, this, [step] { step(); }); // the step runs after the tick has returned
        if (!runState().ConfigWindowOpen)
            updateRunButtons();
        refreshMenuItems();
        repaintPlanTree();
    } catch (const std::exception &error) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：") + QString::fromUtf8(error.what()),
                   LogColour::Red);
    }
}

void TFrm_work::updateRunButtons()
{
    m_btnAuto->setEnabled(!runState().AutoMode);
    m_btnStop->setEnabled(runState().AutoMode || runState().Working);
    m_btnDol->setEnabled(!runState().AutoMode);
    m_btnDof->setEnabled(!runState().AutoMode);
    if (m_ballRun)
        m_ballRun->setChecked(runState().AutoMode);
}

// ---- status bar, result page, filters ----------------------------------------------------------------

void TFrm_work::setNetStatusText(const QString &text)
{
    m_statusPanel->setText(text);
}

void TFrm_work::setNetProgress(int position)
{
    m_progress->setValue(qBound(0, position, 100));
}

int TFrm_work::netProgress() const
{
    return m_progress->value();
}

void TFrm_work::showResultInBrowser()
{
    const QString html = resultPageHtml(m_logViews->view(WorkView::codeview_result)->text());
    const QString file = writeResultPage(html);
    if (!file.isEmpty())
        openExternalUrl(QUrl::fromLocalFile(file));
}

bool TFrm_work::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        // One row per wheel message, as the arrow keys would move it.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int step = wheel->angleDelta().y() > 0 ? -1 : 1;
        const QModelIndex current = m_grid->currentIndex();
        const int row = qBound(0, (current.isValid() ? current.row() : -1) + step,
                               m_grid->model() ? m_grid->model()->rowCount() - 1 : 0);
        if (m_grid->model() && m_grid->model()->rowCount() > 0)
            m_grid->setCurrentIndex(m_grid->model()->index(
                row,
                current.isValid() ? current.column() : m_pendingRows->columnOf(QStringLiteral("title"))));
        return true;
    }
    if (event->type() == QEvent::Resize) {
        if (watched == m_logViews->view(WorkView::codeview_result)) {
            auto *view = static_cast<QWidget *>(watched);
            m_re2web->move(view->width() - 66, view->height() / 2 - m_re2web->height() / 2);
        } else if (watched == m_controlPanel) {
            m_statusPanel->setFixedWidth(m_controlPanel->width());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
