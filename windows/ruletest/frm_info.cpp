#include "windows/ruletest/frm_info.h"

#include "engine/net/xclhttp.h"
#include "engine/platform/runstate.h"
#include "gui/editorwindows.h"
#include "gui/frameplacement.h"
#include "windows/pagekit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
constexpr QSize InitialSize(640, 360);
// Events are dispatched between lines at most this often: enough for the close box and "确定" to answer,
// without repainting the log for every one of thousands of lines.
constexpr qint64 DispatchEveryMs = 30;

// The log's lines end in CR LF as the pages do; the view breaks a line at LF only.
QString viewText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}
} // namespace

TFrm_info::TFrm_info(QWidget *owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFrm_info"));
    setWindowTitle(QStringLiteral("信息窗"));
    setAttribute(Qt::WA_DeleteOnClose);
    applyDataFont(this);

    headp = PageKit::headerPanel(this, QStringLiteral("下栏显示步进式采集规则测试结果"));

    minfo = new QPlainTextEdit(this);
    minfo->setObjectName(QStringLiteral("minfo"));
    minfo->setReadOnly(true);
    minfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    minfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    minfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    minfo->setUndoRedoEnabled(false);

    btn_do = new QPushButton(QStringLiteral("确定"), this);
    btn_do->setObjectName(QStringLiteral("btn_do"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headp);
    layout->addWidget(minfo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_do);
    layout->addLayout(buttons);
    resize(InitialSize);
    connect(btn_do, &QPushButton::clicked, this, &TFrm_info::btn_doClick);

    // At the bottom left of the screen's available area, out of the editor's way, frame and all: placed with
    // the editor's frame taken for its own, and again once the window manager has framed it.
    const QMargins assumed = owner ? FrameMarginsOf(owner->window()) : QMargins();
    new FramePlacer(this, assumed, [this](const QMargins &frame) {
        setGeometry(BottomLeftClientGeometry(size(), frame, screen()->availableGeometry()));
    });
}

TFrm_info::~TFrm_info() = default;

void TFrm_info::appendLines(const QList<Line> &lines)
{
    if (lines.isEmpty())
        return;
    QTextCursor cursor(minfo->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // A trace has a handful of colours: one format each, registered with the document once.
    QHash<QRgb, QTextCharFormat> formats;
    bool first = minfo->document()->isEmpty();
    for (const Line &line : lines) {
        QTextCharFormat &format = formats[line.colour];
        if (!format.hasProperty(QTextFormat::ForegroundBrush))
            format.setForeground(QColor(line.colour));
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), format);
        first = false;
        cursor.insertText(viewText(line.text), format);
    }
    cursor.endEditBlock();
    minfo->verticalScrollBar()->setValue(minfo->verticalScrollBar()->maximum());
}

QString TFrm_info::text() const
{
    return minfo->toPlainText();
}

void TFrm_info::btn_doClick()
{
    AbortHttp();
    close();
}

void TFrm_info::closeEvent(QCloseEvent *event)
{
    // The rest of the running test writes nothing and stops at its next check.
    runState().Working = false;
    runState().StopRequested = true;
    event->accept();
}

InfoWindowLog::~InfoWindowLog() = default;

void InfoWindowLog::line(const QString &text, QRgb colour)
{
    if (!m_window) {
        m_window = new TFrm_info(m_owner);
        m_window->show();
        m_clock.invalidate();
    } else if (!m_window->isVisible()) {
        m_window->show();
    }
    m_pending.append({text, colour});
    if (m_clock.isValid() && m_clock.elapsed() < DispatchEveryMs)
        return;
    flush();
    if (!m_window)
        return;
    m_window->raise();
    QCoreApplication::processEvents();
    m_clock.start();
    // The user may have closed it meanwhile: nothing more shows.
    if (!m_window || !runState().Working)
        m_pending.clear();
}

void InfoWindowLog::flush()
{
    if (m_window)
        m_window->appendLines(m_pending);
    m_pending.clear();
}

void InfoWindowLog::restart()
{
    m_pending.clear();
    if (m_window)
        m_window->close(); // it frees itself
    m_window = nullptr;
}
