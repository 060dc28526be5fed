#include "support/modaldialogs.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

struct ModalAnswer::State
{
    Callback answer;
    int timeoutMs = 0;
    QPointer<QWidget> below; // the modal window active when the answer was armed
    QElapsedTimer waited;
    QElapsedTimer sinceShown;
    QTimer poll;
    bool answered = false;
    bool gaveUp = false;
};

namespace {
constexpr int PollMs = 10;
constexpr int ActivationMs = 500;

void closeModal(QWidget *dialog)
{
    if (auto *box = qobject_cast<QDialog *>(dialog))
        box->reject();
    else
        dialog->close();
}

// Fails and closes the dialog when its callback left it open: the code under test would wait for ever.
void watchStillOpen(QWidget *dialog, int timeoutMs)
{
    QPointer<QWidget> watched = dialog;
    QTimer::singleShot(timeoutMs, dialog, [watched] {
        if (watched && watched->isVisible() && watched->isModal()) {
            ADD_FAILURE() << "the modal window " << qPrintable(watched->objectName())
                          << " is still open after its answer; closed";
            closeModal(watched);
        }
    });
}

void lookForDialog(const std::shared_ptr<ModalAnswer::State> &state)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != state->below && modal->isVisible()) {
        if (!state->sinceShown.isValid())
            state->sinceShown.start();
        // Answered once it is the active window, as the user finds it, so focus and keys work as there; a
        // window that never becomes active is answered after a while all the same.
        if (!modal->isActiveWindow() && state->sinceShown.elapsed() < ActivationMs)
            return;
        state->poll.stop();
        state->answered = true;
        state->answer(modal);
        if (modal->isVisible())
            watchStillOpen(modal, state->timeoutMs);
        return;
    }
    if (state->waited.elapsed() > state->timeoutMs) {
        state->poll.stop();
        state->gaveUp = true;
        ADD_FAILURE() << "no modal window opened within " << state->timeoutMs << " ms";
    }
}
} // namespace

ModalAnswer::ModalAnswer(Callback answer, int timeoutMs) : m_state(std::make_shared<State>())
{
    m_state->answer = std::move(answer);
    m_state->timeoutMs = timeoutMs;
    m_state->below = QApplication::activeModalWidget();
    m_state->waited.start();
    m_state->poll.setInterval(PollMs);
    std::weak_ptr<State> weak = m_state;
    QObject::connect(&m_state->poll, &QTimer::timeout, [weak] {
        if (const auto state = weak.lock())
            lookForDialog(state);
    });
    m_state->poll.start();
}

ModalAnswer::~ModalAnswer()
{
    m_state->poll.stop();
    if (!m_state->answered && !m_state->gaveUp)
        ADD_FAILURE() << "the expected modal window never opened";
}

bool ModalAnswer::answered() const
{
    return m_state->answered;
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void clickChild(QWidget *window, const char *name)
{
    if (QWidget *widget = child<QWidget>(window, name))
        click(widget);
}
