#pragma once

#include "windows/ruletest/testlog.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The rule tester's log window "信息窗": stays on top of the editor, starts at the bottom left of the
// screen's available area, shows the trace (minfo, plain text in colour, no word wrap) and a button "确定"
// that aborts the running request and closes. Closing it, any way, ends the running test: Working is
// cleared (the rest of the test writes nothing) and a stop is requested.
class TFrm_info : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_info(QWidget *owner);
    ~TFrm_info() override;

    // Appends lines, each in its colour, and scrolls to the last.
    struct Line
    {
        QString text;
        QRgb colour;
    };
    void appendLines(const QList<Line> &lines);
    void appendLine(const QString &text, QRgb colour) { appendLines({{text, colour}}); }
    QString text() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void btn_doClick();

    QLabel *headp = nullptr;
    QPlainTextEdit *minfo = nullptr;
    QPushButton *btn_do = nullptr;
};

// The sink the program gives the tester: the log window, made on the first line of a test (owned by the
// editor), shown or raised, events dispatched (the user may close it), then the lines appended while the
// test still works. Lines are appended in batches between dispatches, so that thousands of lines cost one
// layout each time, not one each. A new test closes the window of the last one.
class InfoWindowLog : public TestLogSink
{
public:
    explicit InfoWindowLog(QWidget *owner) : m_owner(owner) {}
    ~InfoWindowLog() override;

    void line(const QString &text, QRgb colour) override;
    void restart() override;
    void flush() override;

    TFrm_info *window() const { return m_window; }

private:
    QPointer<QWidget> m_owner;
    QPointer<TFrm_info> m_window;
    QElapsedTimer m_clock; // since events were last dispatched
    QList<TFrm_info::Line> m_pending;
};
