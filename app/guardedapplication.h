#pragma once

#include <QApplication>

// The program's application object: an exception that escapes an event handler of the GUI thread is
// reported in the work record by the main window's TryExcepts instead of ending the program.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};
