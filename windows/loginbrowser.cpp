/*
 * Keeps the one login browser shared by the whole program and runs it on request.
 */
#include "windows/loginbrowser.h"

LoginBrowser &loginBrowser()
{
    static LoginBrowser browser;
    return browser;
}

std::optional<QString> openLoginBrowser(QWidget *owner, const QString &address, const QString &kind)
{
    // Calls a copy, so installing another browser meanwhile cannot destroy the running one.
    const LoginBrowser browser = loginBrowser();
    if (!browser)
        return std::nullopt;
    return browser(owner, address, kind);
}
