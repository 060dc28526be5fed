/*
 * Shows one prompt as a QMessageBox and returns the answer in the caller's own button values. The
 * prompt's icon and button bits are translated to Qt's, the box runs until it is closed, and Qt's
 * result is translated back.
 */
#include "updater/messageboxprompts.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Error:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButton(int button)
{
    switch (button) {
    case Prompts::Ok:
        return QMessageBox::Ok;
    case Prompts::Cancel:
        return QMessageBox::Cancel;
    case Prompts::Yes:
        return QMessageBox::Yes;
    case Prompts::No:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

} // namespace

int MessageBoxPrompts::show(Icon icon, const QString &caption, const QString &text, int buttons,
                            int defaultButton)
{
    QMessageBox box(boxIcon(icon), caption, text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    QMessageBox::StandardButtons standard;
    // buttons is a bit mask: Ok | Cancel adds those two Qt buttons and leaves Yes and No out.
    for (const int button : {Ok, Cancel, Yes, No}) {
        if (buttons & button)
            standard |= standardButton(button);
    }
    box.setStandardButtons(standard);
    box.setDefaultButton(standardButton(defaultButton));
    const int chosen = box.exec();
    for (const int button : {Ok, Cancel, Yes, No}) {
        if (chosen == standardButton(button))
            return button;
    }
    // Reached when exec returned none of the four buttons. Cancel answers if it was offered,
    // otherwise the default button does, so a caller that offered only Ok gets its default.
    return buttons & Cancel ? Cancel : defaultButton;
}
