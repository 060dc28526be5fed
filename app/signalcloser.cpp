/*
 * Turns SIGTERM and SIGINT into an ordinary close of the main window. The handler wakes onSignal
 * through the notifier, so Qt is called from the event loop and not from the handler. The sockets
 * are file-wide because a signal handler is given no object. Until a window is set, the request is
 * only remembered.
 */
#include "app/signalcloser.h"

#include "engine/platform/runstate.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}
} // namespace

SignalCloser::SignalCloser(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalCloser::onSignal);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

SignalCloser::~SignalCloser()
{
    if (!m_notifier)
        return;
    // The default actions return first, so that no signal reaches the handler once the sockets are
    // closed.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void SignalCloser::onSignal()
{
    char byte;
    [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
    runState().StopRequested = true; // ends a start-up pause or a running wait at once
    // A box or dialog waiting for an answer (a refused start's box above all) would keep the program alive.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        // A box that refuses to close stays the active one, and without the break the loop would
        // not end.
        if (!modal->close())
            break;
    }
    if (m_window)
        m_window->close();
    else
        m_requested = true;
}
