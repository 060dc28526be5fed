// TFrm_work: construction and layout, events, the status bar, the result page and the welcome page.
#include "console/frm_work.h"

#include "console/configwindows.h"
#include "console/logview.h"
#include "console/productsection.h"
#include "console/resultpage.h"
#include "console/urlopener.h"
#include "console/welcomepage.h"
#include "engine/data/settings.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/worklog.h"
#include "engine/text/random.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cxxabi.h>

namespace {

// The window constructed last; null before the first one exists and after that one is destroyed.
TFrm_work *g_instance = nullptr;

QString demangled(const char *name)
{
    int status = 0;
    // __cxa_demangle() returns a malloc'ed buffer, hence std::free as the deleter.
    // "St13runtime_error" becomes "std::runtime_error"; if demangling fails, the raw name is
    // returned.
    std::unique_ptr<char, void (*)(void *)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromLatin1(status == 0 && text ? text.get() : name);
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
}

TFrm_work::~TFrm_work()
{
    // The timer stops before the queued objects and log views go, so that no tick can find them
    // gone.
    if (m_timer)
        m_timer->stop();
    releaseQueuedObjects();
    // Released by hand while the tab widget and browser they were built on still exist; those are
    // child widgets, deleted later by the base class destructor.
    m_logViews.reset();
    // Destroying an older window must not clear the pointer to a newer one.
    if (g_instance == this)
        g_instance = nullptr;
}

TFrm_work *TFrm_work::instance()
{
    return g_instance;
}

QAction *TFrm_work::namedAction(QObject *parent, const QString &name, const QString &caption,
                                const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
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
    left->addWidget(buildPlanTree(), 1);
    left->addWidget(buildControlPanel());

    auto *info = new QSplitter(Qt::Vertical);
    info->setObjectName(QStringLiteral("Paninfo"));
    info->setHandleWidth(6);
    info->addWidget(buildGrid());

    auto *sizePanel = new QWidget;
    sizePanel->setObjectName(QStringLiteral("SizePanel1"));
    auto *sizeLayout = new QVBoxLayout(sizePanel);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("Pageinfo"));
    m_pages->setTabPosition(QTabWidget::South);
    sizeLayout->addWidget(m_pages);
    info->addWidget(sizePanel);
    // Height is shared about 1 to 2 between the grid and the pages, so 300 extra pixels give
    // roughly 100 to the grid and 200 to the pages.
    info->setStretchFactor(0, 1);
    info->setStretchFactor(1, 2);
    // The log pages are added to m_pages, so the tab widget has to exist by now.
    buildLogPages();

    splitter->addWidget(m_controlPanel);
    splitter->addWidget(info);
    // The left panel keeps stretch 0, so widening the window widens the right side. The sizes
    // below add up to the initial window width: 255 + 669 = 924.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({255, 669});
    setCentralWidget(splitter);
    buildStatusBar();
}

void TFrm_work::buildLogPages()
{
    m_webinfo = new QTextBrowser;
    m_webinfo->setObjectName(QStringLiteral("Webinfo"));
    // The browser must not follow links itself, or a click would replace the welcome page.
    // anchorClicked is still emitted, and the handler below passes web addresses to the external
    // opener and ignores other links.
    m_webinfo->setOpenLinks(false);
    m_webinfo->setFrameShape(QFrame::NoFrame);
    m_webinfo->setContextMenuPolicy(Qt::NoContextMenu);
    m_webinfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Relative names in the page, such as pictures, are looked up in the program folder.
    m_webinfo->setSearchPaths({ProgramFolder()});
    connect(m_webinfo, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (isWebLink(url.toString()))
            openExternalUrl(url);
    });
    m_pages->addTab(m_webinfo, QStringLiteral("欢迎"));
    m_logViews = std::make_unique<WorkLogViews>(m_pages, m_webinfo);

    // One action serves the context menus of all log views. It belongs to the window, so it
    // outlives the temporary menus, which merely refer to it. It clears whichever view has the
    // focus, which is why the menu handler focuses the clicked view before showing the menu.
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
    // The button is a child of the result view but in no layout; eventFilter() places it again at
    // each resize of the view.
    m_re2web = new QToolButton(result);
    m_re2web->setObjectName(QStringLiteral("p_re2web"));
    m_re2web->setFixedSize(36, 36);
    m_re2web->setAutoRaise(true); // a raised frame only while the mouse is over it
    m_re2web->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_re2web->setIconSize(QSize(24, 24));
    m_re2web->setToolTip(QStringLiteral("在默认浏览器中显示返回信息；") + u'\n' +
                         QStringLiteral("当返回信息内容为较多HTML代码时，此功能有助于阅读。"));
    connect(m_re2web, &QToolButton::clicked, this, [this] { showResultInBrowser(); });
    // Installed after m_logViews and m_re2web are set, because eventFilter() dereferences both on
    // a resize.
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
    // setNetProgress() clamps to this same range; change the two together.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    bar->addWidget(m_statusPanel);
    bar->addWidget(m_progress, 1);
    m_controlPanel->installEventFilter(this); // panel 0 follows the left panel's width
}

// ---- events ------------------------------------------------------------------------------------------

bool TFrm_work::event(QEvent *event)
{
    // The base class handles the event first, so the window's own show or activation work is done
    // before the welcome page is scheduled.
    const bool handled = QMainWindow::event(event);
    // The first activation loads the welcome page; without a window manager a window is never activated,
    // so being shown the first time counts as well.
    const bool firstShow = event->type() == QEvent::WindowActivate || event->type() == QEvent::Show;
    if (firstShow && !m_activatedOnce) {
        // Set before repaint() and the timer, so that a Show followed by a WindowActivate loads
        // the page once.
        m_activatedOnce = true;
        repaint();
        // Fetching the page pumps events: it runs after the activation has been handled.
        QTimer::singleShot(0, this, [this] { loadWelcomePage(); });
    }
    return handled;
}

void TFrm_work::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Restoring the window also sends WindowStateChange, hence the isMinimized() test. Hiding
    // waits for the next pass of the event loop, after the state change has been delivered.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] { hideApplication(); });
}

bool TFrm_work::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel moves the grid's row instead of scrolling; returning true keeps the event from the
    // grid itself.
    if (watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        moveGridRowByWheel(*static_cast<QWheelEvent *>(event));
        return true;
    }
    if (event->type() == QEvent::Resize) {
        if (watched == m_logViews->view(WorkView::codeview_result)) {
            auto *view = static_cast<QWidget *>(watched);
            // The button is centred vertically and, being 36 wide, ends 30 pixels short of the
            // right edge: in a 600 x 200 view it goes to x = 534, y = 100 - 18 = 82. The resize is
            // not consumed, so the view still handles it.
            m_re2web->move(view->width() - 66, view->height() / 2 - m_re2web->height() / 2);
        } else if (watched == m_controlPanel) {
            m_statusPanel->setFixedWidth(m_controlPanel->width());
        }
    }
    return QMainWindow::eventFilter(watched, event);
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
    // typeid on a reference to a polymorphic class gives the type actually thrown, so a
    // std::runtime_error is logged under its own name and not as std::exception.
    TryExcepts(demangled(typeid(error).name()), QString::fromUtf8(error.what()));
}

// ---- status bar, result page, welcome page -----------------------------------------------------------

void TFrm_work::setNetStatusText(const QString &text)
{
    m_statusPanel->setText(text);
}

void TFrm_work::setNetProgress(int position)
{
    // QProgressBar ignores a value outside its range and would keep the old position; clamping
    // makes 120 show as 100 and -5 as 0.
    m_progress->setValue(qBound(0, position, 100));
}

int TFrm_work::netProgress() const
{
    return m_progress->value();
}

void TFrm_work::clearProgress()
{
    m_progress->setValue(0);
    m_statusPanel->clear();
}

void TFrm_work::showWorkRecord()
{
    m_pages->setCurrentWidget(m_logViews->view(WorkView::Info));
}

void TFrm_work::showResultInBrowser()
{
    const QString html = resultPageHtml(m_logViews->view(WorkView::codeview_result)->text());
    const QString file = writeResultPage(html);
    // An empty name means there is no page to show, and nothing is opened. isWebLink() is not
    // asked here, since the address is a local file and not a web one.
    if (!file.isEmpty())
        openExternalUrl(QUrl::fromLocalFile(file));
}

void TFrm_work::loadWelcomePage()
{
    // Without an update server configured the local page is shown straight away.
    const QString base = updateBaseAddress();
    // Three random characters after the question mark vary the address between loads, so a cached
    // copy is unlikely to be served.
    const QString url =
        base.isEmpty() ? QString() : base + QStringLiteral("/update/mwelcome.html?") + RandomAlnum(3);
    m_webinfo->setHtml(welcomePageHtml(url));
    // The update check comes after the page has been set, so a window it opens does not hold the
    // page back. It runs through the opener registered for N9 and is skipped when there is none;
    // the mode is empty because this item uses neither import nor backup.
    if (BaseSettings.autoupdate) {
        if (const ConfigWindowOpener checkForUpdate = configWindowOpener(QStringLiteral("N9")))
            checkForUpdate(QString());
    }
}
