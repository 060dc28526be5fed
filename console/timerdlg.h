#pragma once

class QWidget;

// The self-closing message box. Armed immediately before a modal box is shown, the watcher finds that box
// at its first tick (the GUI thread's active modal window that was not there when it was armed), shows the
// seconds left in its caption ("T  3", "T  2", "T  1") when asked to, and closes it when the time is up:
//
//     StartAutoClose(3000, true);
//     prompts().information(QStringLiteral("软件配置窗口已经锁定"));
//
// When no new window is active at the first tick the watcher gives up; a box closed earlier by hand
// disarms it at the next tick. One watcher per process, GUI thread only.

// Arms the watcher for the next window that opens; arming again disarms first. A time of 0 or below closes
// the box at the first tick.
void StartAutoClose(int milliseconds, bool countdown);
// Disarms; a target found keeps its own caption back.
void StopAutoClose();
// The watcher's timer handler, every 100 ms while armed.
void AutoCloseTick();
// Appends a top-level window to the watcher's scratch list: every window when all is set, otherwise only
// enabled and visible ones.
void CollectThreadWindow(QWidget *window, bool all);
// Whether the window was there when the watcher was armed.
bool IsInWindowList(const QWidget *window);

// Whether the watcher is armed (its timer runs), and the box it watches (none before the first tick).
bool AutoCloseArmed();
QWidget *AutoCloseTarget();
