#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QUrl;

class IniFile;

// The work console's logic that needs no window: the remembered plan selection, the automatic start, the
// INI synchronisation, the guard of the configuration menus and the pending-row query.

// ",3,7" for the checked plans 3 and 7; empty for none.
QString planSelectionText(const QStringList &checkedIds);
// The ids of a stored selection, empty parts dropped.
QStringList planSelectionIds(const QString &recplansel);

// Automatic start: wanted by the setting, or by an argument whose first five characters are "/auto".
bool autoStartWanted(bool isauto, const QStringList &arguments);

// Product section at start: type and softname written; the higher version wins between INI and database.
void syncProductSection(IniFile &ini, QSqlDatabase baseDb, const QString &programFileName);

// Window placement remembered in [show]; top/left apply from 0, width/height above 0.
struct WindowPlacement
{
    int top = -1;
    int left = -1;
    int width = 0;
    int height = 0;
};
WindowPlacement readPlacement(const IniFile &ini);
bool writePlacement(IniFile &ini, const WindowPlacement &placement);

// Stores the remembered editor items and the plan selection in table base; errors are ignored.
void saveRememberedSelections(QSqlDatabase baseDb);

// The pending rows of a plan: every column of its rows of table list that are still to be processed.
QString pendingRowsSql();
bool reloadPendingRows(const QString &planId);

// The configuration lock: true at once when it is off; otherwise asks for the password, and a right one
// lifts the lock until it is switched on again. A wrong one shows "您输入的密码错误".
bool AskLockPassword();

enum class GuardOutcome
{
    AlreadyOpen, // another configuration window is open: nothing happens
    Working,     // a run is in progress: refused with the working message
    Locked,      // the lock password was not given
    Opened
};
struct GuardSteps
{
    bool refuseWhileWorking = true;
    bool askLockPassword = true;
};
// The guard every configuration menu goes through; ConfigWindowOpen is set while open() runs and cleared
// on every way out, also when open() throws.
GuardOutcome runConfigGuard(const std::function<void()> &open, GuardSteps steps = {});

// The returned information as a page for the browser: the section markers stand out in green.
QString resultPageHtml(const QString &resultText);
// Writes the page into a file of the user's temporary folder that only the user can read; its path, or
// empty when it could not be written.
QString writeResultPage(const QString &html);

extern const QString WorkingMessage; // "正在工作，请停止后使用本项操作！"

// Opens an address in the user's browser through the installed service (the program installs the desktop's
// opener; tests a recorder); nothing without one.
void openExternalUrl(const QUrl &url);
// Collected links are outside input: only web addresses are handed to the browser.
bool isWebLink(const QString &link);

// Fetches the welcome page's HTML through the program's HTTP client (certificates checked); nullopt when
// it could not. The program installs it as the fetchWelcomePage service.
std::optional<QString> fetchWelcomePageOverHttp(const QString &url);
// The HTML of the welcome page: the remote page (when remoteUrl is not empty) when it carries "Welcome to
// Orvinta", else the local "welcome.html" of the program folder (empty when neither is there).
QString welcomePageHtml(const QString &remoteUrl);

// The product web site (help items) and the base address of the update server (welcome page): Orvinta.ini
// [product] site and updateurl. Without an update server the welcome page is the local one.
QString productSiteAddress();
QString updateBaseAddress();
