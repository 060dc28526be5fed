/*
 * Connects the editors' login hook and the program's user agent hook to the login window and its
 * profile, and disconnects them at the end.
 */
#include "windows/browser/loginbrowser.h"

#include "engine/platform/services.h"
#include "gui/editorwindows.h"
#include "windows/browser/frm_webview.h"
#include "windows/browser/loginprofile.h"

#include <QWebEngineProfile>

std::optional<QString> OpenLoginBrowser(QWidget *owner, const LoginBrowserRequest &request)
{
    QString cookies;
    const int result = execModalWindow(globalWindow<TFrm_webview>(), owner, [&](TFrm_webview &window) {
        window.setRequest(request);
        // The text is copied out on acceptance, because the window may already be freed when
        // execModalWindow returns.
        QObject::connect(&window, &QDialog::accepted, &window,
                         [&cookies, &window] { cookies = window.cookieText(); });
    });
    if (result != QDialog::Accepted)
        return std::nullopt;
    return cookies;
}

void InstallLoginBrowser()
{
    loginBrowserOpener() = OpenLoginBrowser;
    services().browserUserAgent = [] {
        QWebEngineProfile *profile = LoginProfile::profile();
        return profile ? profile->httpUserAgent() : QString();
    };
}

void UninstallLoginBrowser()
{
    // Both hooks go before the profile, since a call through either could create it again.
    loginBrowserOpener() = nullptr;
    services().browserUserAgent = nullptr;
    LoginProfile::release();
}
