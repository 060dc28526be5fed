#pragma once

#include "engine/platform/worklog.h"

#include <QHash>
#include <QPlainTextEdit>
#include <QTimer>

class QTabWidget;

// One log view of the work console: coloured plain-text lines (never rich text: pages and server answers
// are outside input), at most lineLimit lines, no undo history, always scrolled to the newest line.
// Lines are collected and put into the document together a moment later, so that a burst of lines costs
// one layout and one repaint instead of one each.
class WorkLogView : public QPlainTextEdit
{
    Q_OBJECT
public:
    WorkLogView(WorkView view, QWidget *parent = nullptr);

    WorkView view() const { return m_view; }
    int lineLimit() const { return m_lineLimit; }
    // Both first put the waiting lines into the document.
    int lineCount();
    QString text();

    void appendLine(const QString &text, quint32 colour);
    void addBlankLine();
    void clearLines();
    // Puts the waiting lines into the document now.
    void flush();

private:
    struct PendingLine
    {
        QString text;
        QTextCharFormat format;
        int lines;
    };
    void queueLine(const QString &text, const QTextCharFormat &format);
    void insertLine(QTextCursor &cursor, const PendingLine &line);
    void trimToLimit();
    void scrollToBottom();

    WorkView m_view;
    int m_lineLimit;
    bool m_empty = true;
    QList<PendingLine> m_pending;
    int m_pendingLines = 0;
    QTimer *m_flushTimer;
};

// A colour value in the stored form (blue in the high byte) as a QColor.
QColor logColour(quint32 value);

// The five views of the work console as the log sink: the window creates it, installs it, and shows its
// views on the tabs of its page control.
class WorkLogViews : public WorkLogSink
{
public:
    WorkLogViews(QTabWidget *pages, QWidget *welcomePage);
    ~WorkLogViews() override;

    WorkLogView *view(WorkView which) const { return m_views.value(which); }

    void appendLine(WorkView view, const QString &text, quint32 colour) override;
    void addBlankLine(WorkView view) override;
    void clearViews(const QString &which) override;
    void showHistoryPage() override;

    // "清除记录": clears the view that has the input focus, if any.
    void clearFocusedView();

private:
    QTabWidget *m_pages;
    QWidget *m_welcomePage;
    QHash<WorkView, WorkLogView *> m_views;
};
