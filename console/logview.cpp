#include "console/logview.h"

#include "engine/platform/services.h"
#include "engine/text/text.h"

#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>

namespace {

QString tabCaption(WorkView view)
{
    switch (view) {
    case WorkView::Info:
        return QStringLiteral("工作记录");
    case WorkView::codeview:
        return QStringLiteral("采集源码");
    case WorkView::codeview_fx:
        return QStringLiteral("分析数据");
    case WorkView::codeview_post:
        return QStringLiteral("发送代码");
    case WorkView::codeview_result:
        return QStringLiteral("返回信息");
    }
    return QString();
}

// Laying out one line costs time in proportion to its length; a page of several megabytes on one line
// would freeze the window, so a line is shown up to this length (the plan log keeps all of it).
constexpr qsizetype kMaxShownLineLength = 500000;

QString shortenedLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.size() > kMaxShownLineLength)
            line = line.left(kMaxShownLineLength) + QStringLiteral("……");
    return lines.join(u'\n');
}

// Lines reach the view with any of the three line-break conventions; the view's own separator is "\n".
QString viewText(const QString &text)
{
    QString out = RemoveNulChars(text);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out.size() > kMaxShownLineLength ? shortenedLines(out) : out;
}

} // namespace

QColor logColour(quint32 value)
{
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

WorkLogView::WorkLogView(WorkView view, QWidget *parent)
    : QPlainTextEdit(parent), m_view(view), m_lineLimit(workViewLineLimit(view))
{
    setObjectName(workViewName(view));
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setReadOnly(view != WorkView::codeview);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    setFont(font);
    if (view == WorkView::Info) {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(40);
    connect(m_flushTimer, &QTimer::timeout, this, &WorkLogView::flush);
}

int WorkLogView::lineCount()
{
    flush();
    return m_empty ? 0 : document()->blockCount();
}

QString WorkLogView::text()
{
    flush();
    return toPlainText();
}

void WorkLogView::appendLine(const QString &text, quint32 colour)
{
    QTextCharFormat format;
    format.setForeground(logColour(colour));
    queueLine(viewText(text), format);
}

void WorkLogView::addBlankLine()
{
    queueLine(QString(), QTextCharFormat());
}

void WorkLogView::clearLines()
{
    m_pending.clear();
    m_pendingLines = 0;
    clear();
    m_empty = true;
}

void WorkLogView::queueLine(const QString &text, const QTextCharFormat &format)
{
    const int lines = int(text.count(u'\n')) + 1;
    m_pending.append({text, format, lines});
    m_pendingLines += lines;
    // Lines that the limit would cut at once never reach the document.
    while (m_pending.size() > 1 && m_pendingLines - m_pending.first().lines >= m_lineLimit) {
        m_pendingLines -= m_pending.first().lines;
        m_pending.removeFirst();
    }
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void WorkLogView::flush()
{
    m_flushTimer->stop();
    if (m_pending.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    for (const PendingLine &line : std::as_const(m_pending))
        insertLine(cursor, line);
    cursor.endEditBlock();
    m_pending.clear();
    m_pendingLines = 0;
    trimToLimit();
    scrollToBottom();
}

void WorkLogView::insertLine(QTextCursor &cursor, const PendingLine &line)
{
    if (!m_empty)
        cursor.insertBlock(QTextBlockFormat(), line.format);
    // insertText never interprets markup; the format only colours the characters.
    cursor.insertText(line.text, line.format);
    m_empty = false;
}

void WorkLogView::trimToLimit()
{
    QTextDocument *doc = document();
    const int excess = doc->blockCount() - m_lineLimit;
    if (excess <= 0)
        return;
    // The selection reaches the first kept line in one step: moving through the cut lines one by one would
    // lay each of them out first, and the window would stall for the whole cut.
    QTextBlock firstKept = doc->findBlockByNumber(excess);
    // A blank line left at the top after the cut starts nothing: drop those too.
    while (firstKept.text().trimmed().isEmpty() && firstKept.next().isValid())
        firstKept = firstKept.next();
    QTextCursor cursor(doc);
    cursor.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void WorkLogView::scrollToBottom()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

WorkLogViews::WorkLogViews(QTabWidget *pages, QWidget *welcomePage)
    : m_pages(pages), m_welcomePage(welcomePage)
{
    for (WorkView which : AllWorkViews) {
        auto *view = new WorkLogView(which);
        m_views.insert(which, view);
        if (m_pages)
            m_pages->addTab(view, tabCaption(which));
    }
}

WorkLogViews::~WorkLogViews()
{
    if (services().workLog == this)
        services().workLog = nullptr;
    if (!m_pages)
        qDeleteAll(m_views);
}

void WorkLogViews::appendLine(WorkView which, const QString &text, quint32 colour)
{
    if (WorkLogView *v = view(which))
        v->appendLine(text, colour);
}

void WorkLogViews::addBlankLine(WorkView which)
{
    if (WorkLogView *v = view(which))
        v->addBlankLine();
}

void WorkLogViews::clearViews(const QString &which)
{
    for (WorkView name : workViewsNamed(which))
        if (WorkLogView *v = view(name))
            v->clearLines();
}

void WorkLogViews::showHistoryPage()
{
    if (m_pages && m_welcomePage && m_pages->currentWidget() == m_welcomePage)
        m_pages->setCurrentWidget(view(WorkView::Info));
}

void WorkLogViews::clearFocusedView()
{
    for (WorkView which : AllWorkViews) {
        WorkLogView *v = view(which);
        if (v && v->hasFocus()) {
            v->clearLines();
            return;
        }
    }
}
