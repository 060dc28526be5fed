// The login browser "网站浏览窗" against a login site of the test's own on 127.0.0.1: the captured cookies
// (HTTP-only ones too, not those of another path), windows the site opens, slow and unreachable pages,
// and the browser's user agent. Qt WebEngine runs in this program only.
#include "engine/net/browsersettings.h"
#include "engine/platform/services.h"
#include "support/httpserver.h"
#include "support/installers.h"
#include "support/modaldialogs.h"
#include "windows/browser/frm_webview.h"
#include "windows/browser/loginbrowser.h"
#include "windows/browser/loginprofile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

constexpr int LoadTimeoutMs = 15000;

// The login site: a form posted to /do, answered by a redirect that sets the HTTP-only session cookie
// (and one for another path); a home page with a link that opens a new window; a page that opens twenty;
// a slow page. It counts the requests of every path.
class LoginSite
{
public:
    LoginSite()
    {
        httplib::Server &server = m_http.server();
        // One request per connection: the browser keeps connections open, and the server would wait for
        // them when it stops.
        server.set_keep_alive_max_count(1);
        server.Get("/login", [this](const httplib::Request &request, httplib::Response &response) {
            count(request);
            response.set_content("<html><body><form method=post action=/do>"
                                 "<input name=user id=user style='width:200px;height:30px'>"
                                 "<input type=submit id=go value=Login style='width:120px;height:40px'>"
                                 "</form></body></html>",
                                 "text/html");
        });
        server.Post("/do", [this](const httplib::Request &request, httplib::Response &response) {
            count(request);
            m_user = request.get_param_value("user");
            response.status = 302;
            response.set_header("Location", "/home");
            response.set_header("Set-Cookie", "sid=s3cret; HttpOnly; Path=/");
            response.set_header("Set-Cookie", "deep=1; Path=/admin");
        });
        server.Get("/home", [this](const httplib::Request &request, httplib::Response &response) {
            count(request);
            response.set_content("<html><body><a id=pop target=_blank href='/popup' "
                                 "style='display:block;width:200px;height:40px'>open</a></body></html>",
                                 "text/html");
        });
        server.Get("/popup", [this](const httplib::Request &request, httplib::Response &response) {
            count(request);
            response.set_content("<html><body>popup</body></html>", "text/html");
        });
        server.Get("/many", [this](const httplib::Request &request, httplib::Response &response) {
            count(request);
            response.set_content("<html><body><script>for (var i = 0; i < 20; ++i) window.open('/p?i=' + i);"
                                 "</script></body></html>",
                                 "text/html");
        });
        server.Get("/p", [this](const httplib::Request &request, httplib::Response &response) {
            count(request, request.get_param_value("i"));
            response.set_content("<html><body>p</body></html>", "text/html");
        });
        server.Get("/slow", [this](const httplib::Request &request, httplib::Response &response) {
            count(request);
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            response.set_content("<html><body>slow</body></html>", "text/html");
        });
        m_http.start();
    }

    QString url(const QString &path) const { return m_http.url(path); }
    int requests(const std::string &path) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_counts.find(path);
        return found == m_counts.end() ? 0 : found->second;
    }
    std::map<std::string, int> counts() const
    {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }
    std::string user() const
    {
        std::lock_guard lock(m_mutex);
        return m_user;
    }

private:
    void count(const httplib::Request &request, const std::string &suffix = {})
    {
        std::lock_guard lock(m_mutex);
        ++m_counts[request.path + suffix];
    }

    LoopbackHttpServer m_http;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    std::string m_user;
};

class LoginBrowserTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void openOn(const QString &address)
    {
        window = new TFrm_webview;
        window->setRequest({.url = address, .kind = QStringLiteral("cj")});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    QWebEngineView *view() const { return window->view(); }
    QPushButton *button(const char *name) { return child<QPushButton>(window, name); }
    QPlainTextEdit *cookieBox() { return child<QPlainTextEdit>(window, "Cookieview"); }

    // Waits until the view shows the page at path and has loaded it ("获取cookies" enabled again).
    bool waitForPage(const QString &path)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < LoadTimeoutMs) {
            if (view()->url().path() == path && button("Btn_get")->isEnabled())
                return true;
            QTest::qWait(20);
        }
        ADD_FAILURE() << "the page " << qPrintable(path) << " did not load; at "
                      << qPrintable(view()->url().toString());
        return false;
    }
    QVariant runScript(const QString &script)
    {
        QVariant result;
        bool done = false;
        view()->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < LoadTimeoutMs)
            QTest::qWait(10);
        EXPECT_TRUE(done) << qPrintable(script);
        return result;
    }
    // A real click on the element of the page with that id, where the page shows it.
    void clickElement(const char *id)
    {
        const QVariantList centre =
            runScript(
                QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                               "return [r.left+r.width/2, r.top+r.height/2];})()")
                    .arg(QLatin1String(id)))
                .toList();
        ASSERT_EQ(centre.size(), 2) << id;
        QWidget *target = view()->focusProxy() ? view()->focusProxy() : view();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
    }
    void logIn()
    {
        ASSERT_TRUE(waitForPage(QStringLiteral("/login")));
        clickElement("user");
        QWidget *target = view()->focusProxy() ? view()->focusProxy() : view();
        QTRY_VERIFY_WITH_TIMEOUT(runScript(QStringLiteral("document.activeElement.id")).toString() ==
                                     QStringLiteral("user"),
                                 LoadTimeoutMs);
        QTest::keyClicks(target, QStringLiteral("alice"));
        clickElement("go");
        ASSERT_TRUE(waitForPage(QStringLiteral("/home")));
    }
    // The cookie store reports asynchronously: wait until the cookie file holds the login.
    void waitForLoginCookie()
    {
        QTRY_VERIFY_WITH_TIMEOUT(
            (LoginProfile::flushCookies(), GetIeCookieEx(site.url(QStringLiteral("/home"))).contains("sid=")),
            LoadTimeoutMs);
    }
    int topLevelWindows() const
    {
        int shown = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            shown += widget->isVisible() ? 1 : 0;
        return shown;
    }

    LoginSite site;
    QPointer<TFrm_webview> window;
};

} // namespace

TEST(LoginBrowserLayout, GetButtonCentredUnlessItMeetsTheRightButtons)
{
    const struct
    {
        int strip, button, rightLeft, left;
    } cases[] = {
        {776, 90, 600, 343}, // centred
        {300, 90, 180, 88},  // centred it would reach into the buttons at 180: 2 pixels left of them
        {200, 90, 100, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CentredButtonLeft(c.strip, c.button, c.rightLeft), c.left) << c.strip;
}

TEST_F(LoginBrowserTest, ALoginCapturesItsHttpOnlyCookieAndOkHandsOverTheEditedText)
{
    openOn(site.url(QStringLiteral("/login")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("网站浏览窗"));
    EXPECT_EQ(child<QLineEdit>(window, "eurl")->text(), site.url(QStringLiteral("/login")));
    EXPECT_FALSE(child<QWidget>(window, "SizePan")->isVisible());
    logIn();
    EXPECT_EQ(site.user(), "alice");
    EXPECT_EQ(site.requests("/login"), 1) << "the start address is opened once";
    waitForLoginCookie();

    // The cookies of the shown address: the HTTP-only session, not the one of /admin.
    click(button("Btn_get"));
    EXPECT_TRUE(child<QWidget>(window, "SizePan")->isVisible());
    EXPECT_EQ(cookieBox()->toPlainText(), QStringLiteral("sid=s3cret"));

    // Coming back from another program starts nothing over.
    window->hide();
    window->show();
    QTest::qWait(200);
    EXPECT_EQ(view()->url().path(), QStringLiteral("/home"));
    EXPECT_EQ(site.requests("/login"), 1);

    // The pictures of the window, offscreen and under Xvfb.
    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    window->grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/frm_webview-") + QGuiApplication::platformName() +
                        QStringLiteral(".png"));

    // The box may be edited; "确定" hands over exactly its text.
    cookieBox()->setFocus();
    QTest::keyClick(cookieBox(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(cookieBox(), QStringLiteral("; lang=zh"));
    QSignalSpy accepted(window.data(), &QDialog::accepted);
    click(button("btn_ok"));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(window->cookieText(), QStringLiteral("sid=s3cret; lang=zh"));
}

TEST_F(LoginBrowserTest, WindowsTheSiteOpensOpenInTheOneView)
{
    const int windowsBefore = topLevelWindows();
    openOn(site.url(QStringLiteral("/home")));
    ASSERT_TRUE(waitForPage(QStringLiteral("/home")));
    clickElement("pop");
    ASSERT_TRUE(waitForPage(QStringLiteral("/popup")));
    QTest::qWait(200);
    EXPECT_EQ(site.requests("/popup"), 1) << "requested once, by the one view";
    EXPECT_EQ(window->page()->popupCount(), 0) << "freed with the completed document";
    EXPECT_EQ(topLevelWindows(), windowsBefore + 1);

    // A page that opens twenty windows: each address at most once, all in the one view, none left over.
    child<QLineEdit>(window, "eurl")->setFocus();
    child<QLineEdit>(window, "eurl")->selectAll();
    QTest::keyClicks(child<QLineEdit>(window, "eurl"), site.url(QStringLiteral("/many")));
    QTest::keyClick(child<QLineEdit>(window, "eurl"), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(view()->url().path() == QStringLiteral("/p") && button("Btn_get")->isEnabled(),
                             LoadTimeoutMs);
    QTest::qWait(300);
    int popupRequests = 0;
    for (const auto &[path, count] : site.counts()) {
        if (path.rfind("/p", 0) == 0 && path != "/popup") {
            EXPECT_EQ(count, 1) << path;
            popupRequests += count;
        }
    }
    EXPECT_GE(popupRequests, 1);
    EXPECT_EQ(window->page()->popupCount(), 0);
    EXPECT_EQ(topLevelWindows(), windowsBefore + 1);
}

TEST_F(LoginBrowserTest, GetCookiesWaitsForTheLoadingPage)
{
    openOn(site.url(QStringLiteral("/popup")));
    ASSERT_TRUE(waitForPage(QStringLiteral("/popup")));
    click(button("Btn_get"));
    QLineEdit *address = child<QLineEdit>(window, "eurl");
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, site.url(QStringLiteral("/slow")));
    click(child<QWidget>(window, "btn_go"));
    QTRY_VERIFY_WITH_TIMEOUT(!button("Btn_get")->isEnabled(), LoadTimeoutMs);
    EXPECT_EQ(cookieBox()->toPlainText(), QString()) << "cleared when the navigation began";
    // The navigation begins before its request reaches the site: count once the page has come.
    ASSERT_TRUE(waitForPage(QStringLiteral("/slow")));
    EXPECT_EQ(site.requests("/slow"), 1);
}

TEST_F(LoginBrowserTest, AnUnreachableHostGivesAnEmptyBoxAndOkHandsOverEmptyText)
{
    ServicesGuard services;
    InstallLoginBrowser();
    std::optional<QString> cookies;
    {
        ModalAnswer browser([this](QWidget *dialog) {
            window = qobject_cast<TFrm_webview *>(dialog);
            ASSERT_NE(window, nullptr);
            // Modal on every platform: the window below takes no clicks while the user logs in.
            EXPECT_EQ(QGuiApplication::modalWindow(), dialog->windowHandle());
            // Nothing listens on port 1 of this loopback address: the load fails, the window stays usable.
            QTRY_VERIFY_WITH_TIMEOUT(view()->url().port() == 1 && button("Btn_get")->isEnabled(),
                                     LoadTimeoutMs);
            click(button("Btn_get"));
            EXPECT_EQ(cookieBox()->toPlainText(), QString());
            click(button("btn_ok"));
        });
        cookies = CaptureLoginCookies(
            nullptr, {.url = QStringLiteral("http://127.0.0.2:1/"), .kind = QStringLiteral("post")});
    }
    ASSERT_TRUE(cookies.has_value());
    EXPECT_EQ(*cookies, QString());

    // "取消" hands over nothing.
    {
        ModalAnswer browser([](QWidget *dialog) { clickChild(dialog, "Btn_cancel"); });
        cookies = CaptureLoginCookies(
            nullptr, {.url = site.url(QStringLiteral("/popup")), .kind = QStringLiteral("cj")});
    }
    EXPECT_FALSE(cookies.has_value());
}

TEST_F(LoginBrowserTest, TheBrowserAgentIsTheProfilesAndItsStorageIsPrivate)
{
    ServicesGuard services;
    InstallLoginBrowser();
    openOn(site.url(QStringLiteral("/popup")));
    ASSERT_TRUE(waitForPage(QStringLiteral("/popup")));
    const QString agent = GetBrowserUserAgent();
    EXPECT_FALSE(agent.contains(QStringLiteral("QtWebEngine"))) << qPrintable(agent);
    EXPECT_TRUE(agent.contains(QStringLiteral("Chrome/"))) << qPrintable(agent);
    EXPECT_EQ(runScript(QStringLiteral("navigator.userAgent")).toString(), agent);
    EXPECT_EQ(LoginProfile::profile()->httpUserAgent(), agent);

    EXPECT_FALSE(LoginProfile::profile()->isOffTheRecord());
    EXPECT_EQ(LoginProfile::profile()->persistentStoragePath(), LoginProfile::storageFolder());
    const QFile::Permissions folder = QFileInfo(LoginProfile::storageFolder()).permissions();
    EXPECT_TRUE(folder.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(folder & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                           QFile::WriteOther | QFile::ExeOther));
}
