#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The login browser of the rule editors' "获取Cookies": it lives in a library of its own (Qt WebEngine),
// which app/ links and installs here, so the editors and their tests never link the web engine.
//
// The browser opens modally on the address for the opener's kind ("cj" or "post") and gives back the cookie
// text its "确定" accepted (possibly empty), or nullopt when the user cancelled. The opener writes the text.
using LoginBrowser =
    std::function<std::optional<QString>(QWidget *owner, const QString &address, const QString &kind)>;

// The installed browser; empty until app/ (or a test) installs one.
LoginBrowser &loginBrowser();

// Runs the installed browser; nullopt without one.
std::optional<QString> openLoginBrowser(QWidget *owner, const QString &address, const QString &kind);
