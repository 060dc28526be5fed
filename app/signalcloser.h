#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

// SIGTERM and SIGINT close the main window as its close box does, so the program ends through its normal
// closing path. The signal handler only writes a byte into a socket pair; the event loop does the rest.
class SignalCloser : public QObject
{
    Q_OBJECT
public:
    explicit SignalCloser(QObject *parent = nullptr);
    ~SignalCloser() override;

    void setMainWindow(QWidget *window) { m_window = window; }
    // A signal arrived before there was a main window to close.
    bool terminationRequested() const { return m_requested; }

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
    QPointer<QWidget> m_window;
    bool m_requested = false;
};
