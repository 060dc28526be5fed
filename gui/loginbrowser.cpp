/*
 * Keeps one opener for the whole process in a function-local static, empty until assigned;
 * capturing without one returns nullopt.
 */
#include "gui/loginbrowser.h"

LoginBrowserOpener &loginBrowserOpener()
{
    static LoginBrowserOpener opener;
    return opener;
}

std::optional<QString> CaptureLoginCookies(QWidget *owner, const LoginBrowserRequest &request)
{
    const LoginBrowserOpener &opener = loginBrowserOpener();
    if (!opener)
        return std::nullopt;
    return opener(owner, request);
}
