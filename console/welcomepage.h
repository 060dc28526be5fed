#pragma once

#include <QString>

#include <optional>

// Fetches the welcome page's HTML through the program's HTTP client (certificates checked); nullopt when
// it could not. The program installs it as the fetchWelcomePage service.
std::optional<QString> fetchWelcomePageOverHttp(const QString &url);
// The HTML of the welcome page: the remote page (when remoteUrl is not empty) when it carries "Welcome to
// Orvinta", else the local "welcome.html" of the program folder (empty when neither is there).
QString welcomePageHtml(const QString &remoteUrl);
