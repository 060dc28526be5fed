#pragma once

#include <QString>

class QWebEngineProfile;

// The one browser profile of the login window, persistent, so a login the user made stays for later
// captures as in a real browser. Its storage lies in the user's configuration folder, readable by the user
// only (the cookies are live logins); pages are cached in memory only. Every cookie its store holds is kept
// in the program's browser cookie file (browsersettings.h), from which "获取cookies" and the run read.
namespace LoginProfile {

// Sets up the process for Qt WebEngine before the application object exists: the shared OpenGL contexts
// it needs and, for the root user only (CI, containers), Chromium without its sandbox, which refuses to
// run as root otherwise.
void prepareProcess();

// The profile, created on first use; nullptr only before the application object exists.
QWebEngineProfile *profile();
// Whether it has been created.
bool exists();
// Writes the cookie changes not yet written to the cookie file now.
void flushCookies();
// Frees the profile after every page of it has gone (at the end of the program or a test run).
void release();

// The folder of the profile's storage.
QString storageFolder();

} // namespace LoginProfile
