#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The login browser "网站浏览窗" as the editors reach it. The window itself runs on Qt WebEngine and
// lives in a library of its own (windows/browser), which only the program links: the program installs
// it here at start, a test installs the real one or a stand-in.

// What an editor asks of the login browser.
struct LoginBrowserRequest
{
    QString url; // the login address the window opens first
    QString
        kind; // the opener: "cj" (a collection rule's lgcookies) or "post" (a publishing rule's postcookies)
};

// Shows the browser modally on the request's address (owned by owner) and returns the cookie text the
// user confirmed with "确定" (empty when the box was empty), or nothing when the window was cancelled.
using LoginBrowserOpener = std::function<std::optional<QString>(QWidget *owner, const LoginBrowserRequest &)>;

// The installed opener; empty when the program runs without a browser.
LoginBrowserOpener &loginBrowserOpener();

// What the editors call: the installed opener, or nothing without one.
std::optional<QString> CaptureLoginCookies(QWidget *owner, const LoginBrowserRequest &request);
