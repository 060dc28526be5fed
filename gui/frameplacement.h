#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

// Where windows go on the screen, counted with the window manager's frame around them: a window must lie
// inside the screen's available area frame and all. Until the window manager has framed a new window its
// frame is unknown, so the margins are a parameter. A window is placed by its client geometry: Qt moves a
// window by its frame only once it knows the frame, and a window just shown has none yet, so a frame
// position would be taken for the client's and leave the frame hanging over the area's edge.

// The client geometry that puts a window whose client area has that size, with its frame, at the bottom
// left of the area.
QRect BottomLeftClientGeometry(const QSize &client, const QMargins &frame, const QRect &area);

// Gives a window the client geometry inside that frame rectangle.
void SetFrameGeometry(QWidget *window, const QRect &outer, const QMargins &frame);

// The frame rectangle of a window as the window system has it now. The widget's own copy is only brought
// up to date by a move or resize, and a window framed where it was placed gets neither.
QRect FrameGeometryOf(const QWidget *window);

// The margins of the frame around a shown window (null while it has none).
QMargins FrameMarginsOf(const QWidget *window);

// Places a top-level window by a rule over its frame margins: when the window is shown, with the margins a
// framed window of the program has (the window that asked for it), and once more when the window manager
// has framed it with other margins. A window manager frames a shown window without moving or resizing its
// client area: it only announces the frame in a property of the window (_NET_FRAME_EXTENTS), so the
// placer waits for that announcement. Without a window manager the first placement stays. Once framed,
// the window is left where the user puts it.
class FramePlacer : public QObject, public QAbstractNativeEventFilter
{
public:
    using Rule = std::function<void(const QMargins &frame)>;

    FramePlacer(QWidget *window, const QMargins &assumed, Rule rule);
    ~FramePlacer() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void place(const QMargins &frame);
    void settle();
    void stopWatching();

    QPointer<QWidget> m_window;
    QMargins m_applied;
    Rule m_rule;
    quint32 m_frameExtents = 0; // the X atom of the announcement
    bool m_announced = false;
    bool m_shown = false;
    bool m_watching = true;
};
