#include "console/timerdlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int TickMs = 100;
constexpr int MaxSavedCaption = 500;

// The windows are held as QPointers: a box on a caller's stack is gone once its exec() returns, and a
// window that went while armed must neither be touched nor mistaken for a new one at the same address.
struct AutoCloseWatcher
{
    bool armed = false;
    bool searching = false; // armed, and the first tick has not come yet
    QList<QPointer<QWidget>> armedList;
    QList<QPointer<QWidget>> scratch;
    QPointer<QWidget> target;
    qint64 timeoutMs = 0;
    QElapsedTimer start; // 64-bit and monotonic: no wrap, no jumps with the wall clock
    bool countdown = false;
    QString savedCaption;
    qint64 lastShownSeconds = 0;
    QPointer<QTimer> timer; // owned by the application
};

AutoCloseWatcher &watcher()
{
    static AutoCloseWatcher instance;
    return instance;
}

void collectWindows(bool all)
{
    watcher().scratch.clear();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        CollectThreadWindow(window, all);
}

// The box the program has just shown: the active modal window, else the active window.
QWidget *activeWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The first tick: the new active window becomes the target, or the watcher gives up.
bool findTarget()
{
    AutoCloseWatcher &w = watcher();
    collectWindows(false);
    QWidget *active = activeWindow();
    QWidget *found = nullptr;
    for (const QPointer<QWidget> &window : std::as_const(w.scratch))
        if (window && window == active && !IsInWindowList(window))
            found = window;
    if (!found)
        return false;
    w.target = found;
    w.start.restart();
    w.savedCaption = found->windowTitle().left(MaxSavedCaption);
    w.lastShownSeconds = 0;
    return true;
}

void followTarget()
{
    AutoCloseWatcher &w = watcher();
    QWidget *target = w.target;
    if (!target || !target->isVisible() || !target->isEnabled()) {
        StopAutoClose();
        return;
    }
    const qint64 remaining = w.timeoutMs - w.start.elapsed();
    if (remaining <= 1) {
        // Queued: the box closes from its own event loop, after this handler has returned.
        QMetaObject::invokeMethod(target, &QWidget::close, Qt::QueuedConnection);
        StopAutoClose();
        return;
    }
    if (!w.countdown)
        return;
    const qint64 seconds = (remaining + 999) / 1000;
    if (seconds != w.lastShownSeconds) {
        target->setWindowTitle(w.savedCaption + QStringLiteral("  ") + QString::number(seconds));
        w.lastShownSeconds = seconds;
    }
}

} // namespace

void StartAutoClose(int milliseconds, bool countdown)
{
    StopAutoClose();
    AutoCloseWatcher &w = watcher();
    collectWindows(true);
    w.armedList = w.scratch;
    w.armed = true;
    w.searching = true;
    if (!w.timer) {
        w.timer = new QTimer(qApp);
        w.timer->setInterval(TickMs);
        QObject::connect(w.timer, &QTimer::timeout, w.timer, &AutoCloseTick);
        w.timer->start();
    }
    w.start.start();
    w.countdown = countdown;
    w.timeoutMs = milliseconds;
}

void StopAutoClose()
{
    AutoCloseWatcher &w = watcher();
    if (w.target)
        w.target->setWindowTitle(w.savedCaption);
    if (w.timer) {
        w.timer->stop();
        w.timer->deleteLater(); // this may run inside the timer's own handler
        w.timer = nullptr;
    }
    w.armed = false;
    w.searching = false;
    w.target = nullptr;
    w.armedList.clear();
    w.scratch.clear();
    w.timeoutMs = 0;
}

void AutoCloseTick()
{
    AutoCloseWatcher &w = watcher();
    if (w.armed && w.searching) {
        w.searching = false;
        if (!findTarget()) {
            StopAutoClose();
            return;
        }
    }
    if (w.armed)
        followTarget();
}

void CollectThreadWindow(QWidget *window, bool all)
{
    if (window && (all || (window->isEnabled() && window->isVisible())))
        watcher().scratch.append(window);
}

bool IsInWindowList(const QWidget *window)
{
    for (const QPointer<QWidget> &known : std::as_const(watcher().armedList))
        if (known && known == window)
            return true;
    return false;
}

bool AutoCloseArmed()
{
    return watcher().armed;
}

QWidget *AutoCloseTarget()
{
    return watcher().target;
}
