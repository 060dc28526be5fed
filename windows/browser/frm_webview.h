#pragma once

#include "gui/loginbrowser.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWebEnginePage>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class QWebEngineProfile;
class QWebEngineView;

// Where "获取cookies" goes in the bottom strip: centred in the strip, or 2 pixels left of the right-hand
// buttons when centred it would overlap them.
int CentredButtonLeft(int stripWidth, int buttonWidth, int rightButtonsLeft);

// A page that stands for a window the site asked to open: it never shows anything. Its first navigation
// is handed to the login view and refused here, so the address is requested once, in the one view.
class PopupCatcher : public QWebEnginePage
{
    Q_OBJECT
public:
    PopupCatcher(QWebEngineProfile *profile, QObject *parent);

signals:
    void navigationCaught(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};

// The page of the login view: windows the site opens come back into this view.
class LoginPage : public QWebEnginePage
{
    Q_OBJECT
public:
    LoginPage(QWebEngineProfile *profile, QObject *parent);

    // The catchers of the windows asked for since the last completed document.
    int popupCount() const { return int(m_popups.size()); }
    // Frees them (a document has completed).
    void freePopups();

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    QList<QPointer<PopupCatcher>> m_popups;
};

// The login browser "网站浏览窗": the user logs in to a site as in a browser, "获取cookies" shows the cookies
// the browser then holds for the shown address (HTTP-only ones too), and "确定" hands the text of the box
// to the opener, which stores it as its cookie field ("cj": a collection rule's lgcookies, "post": a
// publishing rule's postcookies). "取消" hands nothing.
class TFrm_webview : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_webview(QWidget *owner = nullptr);
    ~TFrm_webview() override;

    // The start address and the kind of the opener, set before the window is shown.
    void setRequest(const LoginBrowserRequest &request);
    const LoginBrowserRequest &request() const { return m_request; }

    // The text of the cookie box (what "确定" hands over).
    QString cookieText() const;
    QWebEngineView *view() const { return web; }
    LoginPage *page() const { return m_page; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void placeBottomStrip();
    void navigate(const QString &address);
    void btn_goClick();
    void Btn_getClick();
    void webBeforeNavigate();
    void webDocumentComplete();

    LoginBrowserRequest m_request;
    bool m_navigated = false;
    QWidget *pantop = nullptr;
    QLineEdit *eurl = nullptr;
    QToolButton *btn_go = nullptr;
    QSplitter *m_splitter = nullptr;
    QWebEngineView *web = nullptr;
    LoginPage *m_page = nullptr;
    QWidget *SizePan = nullptr;
    QPlainTextEdit *Cookieview = nullptr;
    QWidget *Panel3 = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *Btn_get = nullptr;
    QWidget *m_rightButtons = nullptr;
    QPushButton *btn_ok = nullptr;
    QPushButton *Btn_cancel = nullptr;
};
