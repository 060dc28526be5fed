#include "gui/besidemodal.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The name Qt gives the window of a tray icon embedded by the desktop's tray (XEmbed).
const char TrayIconWindowName[] = "QSystemTrayIconSys";

// Makes window the transient of the modal window on top, which then no longer blocks it.
void followModalWindow(QWidget *window)
{
    QWindow *modal = QGuiApplication::modalWindow();
    QWindow *own = window->windowHandle();
    if (modal && own && modal != own && !own->isAncestorOf(modal, QWindow::IncludeTransients))
        own->setTransientParent(modal);
}

bool blockedWindowEvent(const QEvent *event)
{
    return event->type() == QEvent::WindowBlocked;
}

class ModalFollower : public QObject
{
public:
    explicit ModalFollower(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && blockedWindowEvent(event))
            followModalWindow(m_window);
        return false;
    }

private:
    QWidget *m_window;
};

// Watches the whole application: the tray icon's window comes and goes with the desktop's tray.
class TrayIconFollower : public QObject
{
public:
    explicit TrayIconFollower(QObject *owner) : QObject(owner) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!blockedWindowEvent(event) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->objectName() == QLatin1String(TrayIconWindowName))
            followModalWindow(widget);
        return false;
    }
};

} // namespace

void KeepUsableBesideModals(QWidget *window)
{
    new ModalFollower(window);
}

void KeepTrayIconUsableBesideModals(QObject *owner)
{
    new TrayIconFollower(owner);
}

void ShowUnminimised(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}
