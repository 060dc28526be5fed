/*
 * Builds the modal login window and runs the path from a site's address to the cookie text the
 * opener receives. The first showEvent loads the stored request; each load start empties the
 * cookie box and each load end enables the button that fills it. Windows the site opens become
 * hidden pages whose first real navigation is sent back into the one visible view. The cookie box
 * is the window's only result, so cookieText must be read while the window still exists.
 */
#include "windows/browser/frm_webview.h"

#include "engine/net/browsersettings.h"
#include "gui/editorwindows.h"
#include "windows/browser/loginprofile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QQuickWidget>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
const QSize ClientSize(776, 542);
constexpr int ButtonGap = 2;
} // namespace

// In a strip 776 wide with a 90 wide button and the right-hand group at 600, centred is 343, the
// button ends at 433 and stays there. In a strip 300 wide with the group at 150, centred is 105
// and would end at 195, so the result is 150 - 90 - 2 = 58.
int CentredButtonLeft(int stripWidth, int buttonWidth, int rightButtonsLeft)
{
    const int centred = (stripWidth - buttonWidth) / 2;
    // Strictly greater: a centred button that just touches the group is left where it is.
    if (centred + buttonWidth > rightButtonsLeft)
        return rightButtonsLeft - buttonWidth - ButtonGap;
    return centred;
}

PopupCatcher::PopupCatcher(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

// Catches main-frame navigations to a real address. Sub-frame, empty and about: requests go to the
// base class, so a blank window can still be set up by script and be caught when it later
// navigates.
bool PopupCatcher::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type);
    // A window opened empty and written by script has nothing to hand over.
    if (!isMainFrame || url.isEmpty() || url.scheme() == QLatin1String("about"))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    emit navigationCaught(url);
    // False makes the engine drop the navigation here; the receiver of the signal has loaded the
    // address instead.
    return false;
}

LoginPage::LoginPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

// The engine needs a page to put the new window in, so it gets a catcher on the same profile,
// whatever kind of window was asked for. The catcher's address is then loaded by this page.
QWebEnginePage *LoginPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    auto *catcher = new PopupCatcher(profile(), this);
    connect(catcher, &PopupCatcher::navigationCaught, this, [this](const QUrl &url) { load(url); });
    // Held as QPointer because the catcher is also a child of this page and may be destroyed
    // before freePopups runs.
    m_popups.append(catcher);
    return catcher;
}

// Uses deleteLater because this runs from a load signal, when the engine may still be working with
// a catcher. Entries already destroyed read as null and are skipped.
void LoginPage::freePopups()
{
    for (const QPointer<PopupCatcher> &catcher : std::as_const(m_popups)) {
        if (catcher)
            catcher->deleteLater();
    }
    m_popups.clear();
}

TFrm_webview::TFrm_webview(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFrm_webview"));
    setWindowTitle(QStringLiteral("网站浏览窗"));
    // Naming the flags one by one leaves the window without a minimise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    applyDataFont(this);
    // The view composes its page as a texture. A window learns that it holds such a child when its native
    // window is made; learning it later, once shown, Qt remakes the native window and the remade one is
    // no longer modal (Qt 6.4 on X11): the editor below would take clicks. A hidden texture child from the
    // start makes the window right at once.
    (new QQuickWidget(this))->hide();
    buildWindow();
    resize(ClientSize);
}

TFrm_webview::~TFrm_webview() = default;

// Stacks three bands: the address row, the splitter that takes all spare height, and a bottom
// strip of fixed height. The signals are connected last, when every widget they touch exists.
void TFrm_webview::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pantop = new QWidget(this);
    pantop->setObjectName(QStringLiteral("pantop"));
    auto *top = new QHBoxLayout(pantop);
    top->setContentsMargins(4, 3, 4, 3);
    top->setSpacing(2);
    eurl = new QLineEdit(pantop);
    eurl->setObjectName(QStringLiteral("eurl"));
    btn_go = new QToolButton(pantop);
    btn_go->setObjectName(QStringLiteral("btn_go"));
    btn_go->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    btn_go->setToolTip(QStringLiteral("打开网址"));
    top->addWidget(new QLabel(QStringLiteral("网址："), pantop));
    top->addWidget(eurl, 1);
    top->addWidget(btn_go);
    layout->addWidget(pantop);

    m_splitter = new QSplitter(Qt::Vertical, this);
    // Neither pane can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    web = new QWebEngineView(m_splitter);
    web->setObjectName(QStringLiteral("web"));
    // The page is a child of the view and so goes with the window. LoginProfile::release depends
    // on that, as a profile must outlive its pages.
    m_page = new LoginPage(LoginProfile::profile(), web);
    web->setPage(m_page);
    SizePan = new QWidget(m_splitter);
    SizePan->setObjectName(QStringLiteral("SizePan"));
    auto *cookies = new QVBoxLayout(SizePan);
    cookies->setContentsMargins(0, 0, 0, 0);
    Cookieview = new QPlainTextEdit(SizePan);
    Cookieview->setObjectName(QStringLiteral("Cookieview"));
    Cookieview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cookies->addWidget(Cookieview);
    // Adding both in this order puts the view at index 0 and the cookie pane at index 1, which the
    // stretch factor and the sizes below count on.
    m_splitter->addWidget(web);
    m_splitter->addWidget(SizePan);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setSizes({400, 120});
    // Stays hidden until Btn_getClick first shows it.
    SizePan->hide();
    layout->addWidget(m_splitter, 1);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(36);
    m_note = new QLabel(QStringLiteral("请在登录网站时选择自动登录或最长的登录有效期"), Panel3);
    Btn_get = new QPushButton(QStringLiteral("获取cookies"), Panel3);
    Btn_get->setObjectName(QStringLiteral("Btn_get"));
    m_rightButtons = new QWidget(Panel3);
    auto *right = new QHBoxLayout(m_rightButtons);
    right->setContentsMargins(0, 0, 0, 0);
    btn_ok = new QPushButton(QStringLiteral("确定"), m_rightButtons);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    Btn_cancel = new QPushButton(QStringLiteral("取消"), m_rightButtons);
    Btn_cancel->setObjectName(QStringLiteral("Btn_cancel"));
    right->addWidget(btn_ok);
    right->addWidget(Btn_cancel);
    // In a QDialog push buttons are auto-default, so Enter in the address field would also press
    // one of them instead of just navigating.
    for (QPushButton *button : {Btn_get, btn_ok, Btn_cancel})
        button->setAutoDefault(false);
    // Panel3 has no layout: its children are placed by hand in placeBottomStrip, which the filter
    // calls.
    Panel3->installEventFilter(this);
    layout->addWidget(Panel3);

    connect(btn_go, &QToolButton::clicked, this, &TFrm_webview::btn_goClick);
    connect(eurl, &QLineEdit::returnPressed, this, &TFrm_webview::btn_goClick);
    connect(Btn_get, &QPushButton::clicked, this, &TFrm_webview::Btn_getClick);
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(web, &QWebEngineView::loadStarted, this, &TFrm_webview::webBeforeNavigate);
    connect(web, &QWebEngineView::loadFinished, this, &TFrm_webview::webDocumentComplete);
    connect(web, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
        // Redirects must not overwrite an address the user is typing.
        if (!eurl->hasFocus())
            eurl->setText(url.toString());
    });
}

// Only stored: the first showEvent reads it, so a later call loads nothing.
void TFrm_webview::setRequest(const LoginBrowserRequest &request)
{
    m_request = request;
}

// Returns the box as it stands, with any edits by the user. It is empty when no cookies were
// fetched since the last load began.
QString TFrm_webview::cookieText() const
{
    return Cookieview->toPlainText();
}

void TFrm_webview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once: the window system activates the window again whenever the user comes back from another
    // program, and the login must not start over then.
    if (m_navigated)
        return;
    m_navigated = true;
    eurl->setText(m_request.url);
    navigate(m_request.url);
}

// fromUserInput completes a bare host name with the http scheme. Empty or unusable input gives an
// invalid address, and the current page then stays.
void TFrm_webview::navigate(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (url.isValid())
        web->load(url);
}

void TFrm_webview::btn_goClick()
{
    navigate(eurl->text());
}

// The cookies in the box belong to the page being left, so they go as soon as a new load begins.
void TFrm_webview::webBeforeNavigate()
{
    Cookieview->clear();
    Btn_get->setEnabled(false);
}

// Connected without the success flag of loadFinished, so a failed load enables the button again
// too.
void TFrm_webview::webDocumentComplete()
{
    m_page->freePopups();
    Btn_get->setEnabled(true);
}

void TFrm_webview::Btn_getClick()
{
    SizePan->show();
    // Cookie changes may still be waiting for the save timer; they must be in the cookie file
    // before it is read on the next line.
    LoginProfile::flushCookies();
    // Asks for the address the view really shows, not the text in the address field, which the
    // user may have changed.
    Cookieview->setPlainText(GetIeCookieEx(web->url().toString()));
}

bool TFrm_webview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel3 && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeBottomStrip();
    // The event is only observed; Panel3 still handles it.
    return QDialog::eventFilter(watched, event);
}

// With a strip 776 wide and a right-hand group of 170, rightLeft is 776 - 170 - 6 = 600, and that
// edge limits where the centred button may go.
void TFrm_webview::placeBottomStrip()
{
    const int width = Panel3->width();
    const int height = Panel3->height();
    const QSize rightSize = m_rightButtons->sizeHint();
    const int rightLeft = width - rightSize.width() - 6;
    m_rightButtons->setGeometry(rightLeft, (height - rightSize.height()) / 2, rightSize.width(),
                                rightSize.height());
    const QSize noteSize = m_note->sizeHint();
    m_note->setGeometry(6, (height - noteSize.height()) / 2, noteSize.width(), noteSize.height());
    const QSize getSize = Btn_get->sizeHint();
    Btn_get->setGeometry(CentredButtonLeft(width, getSize.width(), rightLeft),
                         (height - getSize.height()) / 2, getSize.width(), getSize.height());
}
