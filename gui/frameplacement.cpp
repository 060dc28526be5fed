#include "gui/frameplacement.h"

#include <QEvent>
#include <QWidget>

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
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

FramePlacer::FramePlacer(QWidget *window, const QMargins &assumed, Rule rule)
    : QObject(window), m_window(window), m_applied(assumed), m_rule(std::move(rule))
{
    window->installEventFilter(this);
}

void FramePlacer::place(const QMargins &frame)
{
    m_applied = frame;
    m_rule(frame);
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
    case QEvent::Resize: {
        // The window manager frames a new window after it was shown; its margins are known from then on.
        const QMargins frame = FrameMarginsOf(m_window);
        if (!m_shown || frame.isNull())
            break;
        if (frame != m_applied)
            place(frame);
        m_window->removeEventFilter(this); // placed by its real frame: from now on the user decides
        break;
    }
    default:
        break;
    }
    return false;
}
