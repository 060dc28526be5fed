#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QDateTime;
class QUrl;
class ConsoleService;
class FileChooser;
class NetStatusSink;
class Prompts;
class RunControl;
class RunHost;
class WorkLogSink;

// Everything the program plugs into the engine, the run pipeline and the windows at start: the program
// (app/) fills it once, tests fill what they need through the RAII installers of tests/support. An empty
// member means "not installed"; each accessor says what happens then.
struct Services
{
    // Where log lines are shown (the work console's views); without one they are only gathered for the
    // plan log.
    WorkLogSink *workLog = nullptr;
    // Status bar text and progress bar of the network clients.
    NetStatusSink *netStatus = nullptr;
    // Message boxes and questions; without one every box takes its default answer.
    Prompts *prompts = nullptr;
    // File and folder dialogs; without one every dialog is cancelled.
    FileChooser *fileChooser = nullptr;
    // What the console's buttons and timer call; without one the tick only counts idle seconds.
    RunControl *runControl = nullptr;
    // The main window as the run pipeline sees it; without one the pipeline runs with no window.
    RunHost *runHost = nullptr;
    // The main window as the editor windows see it; without one their calls do nothing.
    ConsoleService *consoleService = nullptr;

    // Called between the polls of every wait and transfer so the window stays responsive.
    std::function<void()> idle;
    // The pending-row grid's busy cursor.
    std::function<void(bool busy)> busyCursor;
    // Opens an address in the user's browser (the program installs the desktop's opener).
    std::function<void(const QUrl &url)> openUrl;
    // Fetches the welcome page's HTML; empty when it could not.
    std::function<std::optional<QString>(const QString &url)> fetchWelcomePage;
    // The wall clock (daily quotas, timed plans) and a monotonic clock in milliseconds (run time); the
    // system's clocks without them.
    std::function<QDateTime()> wallClock;
    std::function<qint64()> monotonicClock;
    // The configuration windows by the object name of their menu item ("N1", "N4", ...); the argument is
    // the mode ("import" or "backup" for N18/N19).
    QHash<QString, std::function<void(const QString &mode)>> configWindows;
    // Whether a typed lock password matches its stored form; without one nothing matches.
    std::function<bool(const QString &typed, const QString &stored)> lockPasswordMatches;
    // Asks for the lock password; nullopt when the user cancelled.
    std::function<std::optional<QString>()> askLockPassword;
    // The user agent of the program's own browser (the login window's profile); see GetBrowserUserAgent.
    std::function<QString()> browserUserAgent;
};

Services &services();
