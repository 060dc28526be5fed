#include "gui/frameplacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The atom of the window manager's frame announcement, or none without an X server.
xcb_atom_t frameExtentsAtom()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return XCB_ATOM_NONE;
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply)
        atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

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

QRect FrameGeometryOf(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && window->isVisible())
        return handle->frameGeometry();
    return window->frameGeometry();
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
    : QObject(window), m_window(window), m_applied(assumed), m_rule(std::move(rule)),
      m_frameExtents(frameExtentsAtom())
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
// the ones it was placed with, and from then on the user decides. Only the window manager's announcement
// counts: before it Qt reckons the margins from the window's parent, which just after reparenting is a
// frame not yet sized (openbox: 1x1), and a window placed by such margins ends up at its frame's corner and
// far too tall.
void FramePlacer::settle()
{
    if (!m_watching || !m_window || !m_shown || !m_announced)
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
    const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
    if (change->window != m_window->internalWinId() || change->atom != m_frameExtents ||
        change->state != XCB_PROPERTY_NEW_VALUE)
        return false;
    m_announced = true;
    QMetaObject::invokeMethod(this, &FramePlacer::settle, Qt::QueuedConnection);
    return false;
}
