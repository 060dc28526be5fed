#pragma once

#include <QString>

class QUrl;

// Opens an address in the user's browser through the installed service (the program installs the desktop's
// opener; tests a recorder); nothing without one.
void openExternalUrl(const QUrl &url);
// Collected links are outside input: only web addresses are handed to the browser.
bool isWebLink(const QString &link);
