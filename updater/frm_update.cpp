/*
 * Builds the update window and connects it to an UpdateSession, which does the work and reports
 * back through the view methods. Clicks and startCheck() enter the session through run(), while
 * the cancel button, the window's close box and the session itself all end in closeEvent(). A
 * close that comes while the session is busy is only noted in m_closePending, and run() carries it
 * out once the routine has returned.
 */
#include "updater/frm_update.h"

#include "updater/netstate.h"

#include <QCloseEvent>
#include <QColor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The alpha byte is ignored: 0x00FF0000 gives "color: #ff0000;".
QString colourStyle(quint32 colour)
{
    return QStringLiteral("color: %1;").arg(QColor(colour).name());
}

} // namespace

Tfrm_update::Tfrm_update(ovrs::UpdaterContext &context, ovrs::SessionTimings timings, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frm_update"));
    setWindowTitle(QStringLiteral("OV更新"));
    // Closing only hides the window, so run() and the session can still use it after close()
    // returns.
    setAttribute(Qt::WA_DeleteOnClose, false);

    rlog = new QTextEdit(this);
    rlog->setObjectName(QStringLiteral("rlog"));
    rlog->setReadOnly(true);
    rlog->setAcceptRichText(false);

    pan_pb = new QWidget(this);
    pan_pb->setObjectName(QStringLiteral("pan_pb"));
    auto *progressLabel = new QLabel(QStringLiteral("进度："), pan_pb);
    lab_pb = new QLabel(pan_pb);
    lab_pb->setObjectName(QStringLiteral("lab_pb"));
    Lab_msg = new QLabel(pan_pb);
    Lab_msg->setObjectName(QStringLiteral("Lab_msg"));
    PBar = new QProgressBar(pan_pb);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setRange(0, 100);
    PBar->setValue(0);
    PBar->setTextVisible(false);
    auto *labels = new QHBoxLayout;
    labels->addWidget(progressLabel);
    labels->addWidget(lab_pb);
    labels->addSpacing(12);
    labels->addWidget(Lab_msg, 1);
    auto *panel = new QVBoxLayout(pan_pb);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(labels);
    panel->addWidget(PBar);
    pan_pb->hide();

    btn_update = new QPushButton(QStringLiteral("立即更新"), this);
    btn_update->setObjectName(QStringLiteral("btn_update"));
    btn_update->setProperty("tag", 0);
    btn_cancel = new QPushButton(QStringLiteral("取消"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_update);
    buttons->addWidget(btn_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rlog, 1);
    layout->addWidget(pan_pb);
    layout->addLayout(buttons);
    setFixedSize(480, 360);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [] { ovrs::NetTimerTick(); });
    Timer1->start();

    // The session gets this window as its view, and the view methods use the widgets without
    // checking them, so it is created after all of them.
    m_session = std::make_unique<ovrs::UpdateSession>(context, *this, timings);
    m_session->closeWindow = [this] { close(); };
    connect(btn_update, &QPushButton::clicked, this,
            [this] { run([this] { m_session->updateButtonClicked(); }); });
    connect(btn_cancel, &QPushButton::clicked, this, &QWidget::close);
}

// Ends the session while the window it reports to is still whole and its widgets exist.
Tfrm_update::~Tfrm_update()
{
    m_session.reset();
}

void Tfrm_update::startCheck()
{
    run([this] { m_session->CheckForUpdates(); });
}

// If the session is still busy when the routine returns, the pending close stays noted for a later
// call. The flag is cleared before close(), because closeEvent() may set it again.
void Tfrm_update::run(const std::function<void()> &routine)
{
    routine();
    if (m_closePending && !m_session->isBusy()) {
        m_closePending = false;
        close();
    }
}

void Tfrm_update::AppendLogLine(const QString &text, quint32 colour)
{
    // A cursor of its own writes at the end of the document, wherever the user has clicked or
    // selected text.
    QTextCursor cursor(rlog->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is started only when there is text already, so the log does not begin with an
    // empty line.
    if (!rlog->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(QColor(colour));
    cursor.insertText(text, format);
    rlog->setTextCursor(cursor);
    rlog->ensureCursorVisible();
}

void Tfrm_update::ClearLog()
{
    rlog->clear();
    rlog->setTextColor(QColor(ovrs::UpdateColour::Black));
}

void Tfrm_update::setMessage(const QString &text, quint32 colour)
{
    Lab_msg->setText(text);
    Lab_msg->setStyleSheet(colourStyle(colour));
}

void Tfrm_update::setCounter(const QString &text, quint32 colour)
{
    lab_pb->setText(text);
    lab_pb->setStyleSheet(colourStyle(colour));
}

void Tfrm_update::setProgress(int position)
{
    PBar->setValue(position);
}

void Tfrm_update::setProgressPanelVisible(bool visible)
{
    pan_pb->setVisible(visible);
}

void Tfrm_update::setUpdateButton(const ovrs::UpdateButton &button)
{
    btn_update->setText(button.caption);
    btn_update->setProperty("tag", button.tag);
    btn_update->setVisible(button.visible);
    btn_update->setEnabled(button.enabled);
}

void Tfrm_update::setCancelCaption(const QString &caption)
{
    btn_cancel->setText(caption);
}

void Tfrm_update::closeEvent(QCloseEvent *event)
{
    if (!m_session->requestClose()) {
        // A routine is still running; it stops at its next step and the window goes once it has returned.
        m_closePending = true;
        event->ignore();
        return;
    }
    event->accept();
}

void Tfrm_update::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    // Runs on the first show only, so a window the user has moved stays where it is. With an
    // available area of 1920 by 1040 at the origin, the centre (959, 519) less the window's own
    // (239, 179) puts the corner at (720, 340).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
