#pragma once

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Answers the next modal window that opens above the one active now (a QDialog run with exec(), a modal
// editor, an input dialog opened from it): a timer looks for it while the code under test waits in its
// exec(), and the callback clicks and types in it as a user would, until it closes. Answers nest: a
// callback may arm another one before it clicks the button that opens the next dialog.
//
//     ModalAnswer editor([&](QWidget *window) {
//         ModalAnswer input([&](QWidget *dialog) {
//             typeText(dialog->findChild<QLineEdit *>(QStringLiteral("msg")), QStringLiteral("标题"));
//             clickButton(dialog, QStringLiteral("Btn_ok"));
//         });
//         clickButton(window, QStringLiteral("TB1"));
//         clickButton(window, QStringLiteral("btn_ok"));
//     });
//     const auto result = EditParameterValue(nullptr, QString());
//
// The test fails instead of hanging: when no dialog opens within the time-out the answer gives up with a
// failure; when a dialog is still open the time-out after its callback returned, it is failed and closed.
// An answer that never came (no dialog opened, no event loop ran) fails the test when it goes.
class ModalAnswer
{
public:
    using Callback = std::function<void(QWidget *dialog)>;
    static constexpr int DefaultTimeoutMs = 5000;

    explicit ModalAnswer(Callback answer, int timeoutMs = DefaultTimeoutMs);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    // The callback has run.
    bool answered() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The child of a window by its object name (the control names the windows keep); a failure without one.
template <typename T> T *child(QWidget *window, const char *name)
{
    T *widget = window->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name << " in " << qPrintable(window->objectName());
    return widget;
}

// A real mouse click in the middle of a widget (a button, a tool button), or of the named child.
void click(QWidget *widget);
void clickChild(QWidget *window, const char *name);
