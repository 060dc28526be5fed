#pragma once

#include "gui/loginbrowser.h"

// The login browser as the program installs it (gui/loginbrowser.h is how the editors reach it).

// Shows TFrm_webview modally on the request's address (owned by owner, freed after it closed) and returns
// the cookie text the user confirmed with "确定", or nothing when it was cancelled.
std::optional<QString> OpenLoginBrowser(QWidget *owner, const LoginBrowserRequest &request);

// Makes OpenLoginBrowser the editors' login browser and the profile's user agent the program's browser
// agent (services().browserUserAgent; the profile is created when first asked for).
void InstallLoginBrowser();
// Takes both out again and frees the profile: after the event loop, before the application object goes.
void UninstallLoginBrowser();
