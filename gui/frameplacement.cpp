#include "gui/frameplacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

QRect BottomLeftClientGeometry(const QSize &client, const QMargins &frame, const QRect &area)
{
    QRect outer(QPoint(), client.grownBy(frame));
    outer.moveBottomLeft(area.bottomLeft());
    return outer.marginsRemoved(frame);
}

void SetFrameGeometry(QWidget *window, const QRect &outer, const QMargins &frame)
{
    window->setGeometry(outer.marginsRemoved(frame));
}

QMargins FrameMarginsOf(const QWidget *window)
{
    // The platform window reads the window manager's announcement afresh; the widget's copy of it is only
    // brought up to date by a move or resize.
    if (const QWindow *handle = window->windowHandle(); handle && window->isVisible())
        return handle->frameMargins();
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

FramePlacer::FramePlacer(QWidget *window, const QMargins &assumed, Rule rule)
    : QObject(window), m_window(window), m_applied(assumed), m_rule(std::move(rule))
{
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FramePlacer::~FramePlacer()
{
    stopWatching();
}

void FramePlacer::place(const QMargins &frame)
{
    m_applied = frame;
    m_rule(frame);
}

// Once the window manager has framed the window its margins are known: placed again if they differ from
// the ones it was placed with, and from then on the user decides.
void FramePlacer::settle()
{
    if (!m_watching || !m_window || !m_shown)
        return;
    const QMargins frame = FrameMarginsOf(m_window);
    if (frame.isNull())
        return;
    stopWatching();
    if (frame != m_applied)
        place(frame);
}

void FramePlacer::stopWatching()
{
    if (!m_watching)
        return;
    m_watching = false;
    if (m_window)
        m_window->removeEventFilter(this);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool FramePlacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!m_shown) {
            m_shown = true;
            place(m_applied);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        settle();
        break;
    default:
        break;
    }
    return false;
}

// The window manager announces the frame in _NET_FRAME_EXTENTS on the window itself. The filter sees the
// change before Qt has marked its copy of the margins stale, so the margins are read once Qt has handled it.
bool FramePlacer::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_window || !m_window->internalWinId())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    if (static_cast<const xcb_property_notify_event_t *>(message)->window == m_window->internalWinId())
        QMetaObject::invokeMethod(this, &FramePlacer::settle, Qt::QueuedConnection);
    return false;
}
