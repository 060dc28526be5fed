/*
 * Shows message boxes and maps Qt's answer back to the program's own button values. show() first
 * writes the text to standard error, then either returns the default button at once or builds the
 * box over the window found by boxOwner() and waits for it.
 */
#include "gui/qtprompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>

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

// A value that is not exactly one known button gives NoButton.
QMessageBox::StandardButton boxButton(int button)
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
    }
    return QMessageBox::NoButton;
}

// Used both to add the buttons and to translate the click back, so a new button needs an entry
// here and a case in boxButton().
constexpr int AllButtons[] = {Prompts::Ok, Prompts::Cancel, Prompts::Yes, Prompts::No};
} // namespace

// With caption "Save" the text "a", CR LF, CR LF, "b" becomes "Save: a b"; an empty caption takes
// the application name.
QString QtPrompts::stderrLine(const QString &caption, const QString &text)
{
    const QString title = caption.isEmpty() ? QCoreApplication::applicationName() : caption;
    QString line = title + QStringLiteral(": ");
    // The lines of the text joined by one blank each; a run of line breaks counts as one.
    bool afterBreak = false;
    for (const QChar c : text) {
        const bool lineBreak = c == u'\r' || c == u'\n';
        if (!lineBreak)
            line += c;
        else if (!afterBreak)
            line += u' ';
        afterBreak = lineBreak;
    }
    return line;
}

bool QtPrompts::canShowBoxes()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void QtPrompts::setOwner(QWidget *owner)
{
    // Held as a QPointer, so it turns null when the window is destroyed.
    m_owner = owner;
}

QWidget *QtPrompts::boxOwner() const
{
    for (QWidget *candidate : {QApplication::activeModalWidget(), QApplication::activeWindow(),
                               static_cast<QWidget *>(m_owner.data())}) {
        // A hidden window is passed over for the next candidate. The candidate may be a child
        // widget, so its top-level window is returned.
        if (candidate && candidate->isVisible())
            return candidate->window();
    }
    return nullptr;
}

std::unique_ptr<QMessageBox> QtPrompts::makeBox(Icon icon, const QString &caption, const QString &text,
                                                int buttons, int defaultButton) const
{
    QWidget *owner = boxOwner();
    auto box = std::make_unique<QMessageBox>(
        boxIcon(icon), caption.isEmpty() ? QCoreApplication::applicationName() : caption, text,
        QMessageBox::NoButton, owner);
    // Set before the box is shown, because changing window flags hides a widget that is already
    // visible.
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // buttons is a bit set: each bit found adds one button.
    for (int button : AllButtons)
        if (buttons & button)
            box->addButton(boxButton(button));
    box->setDefaultButton(boxButton(defaultButton));
    return box;
}

int QtPrompts::show(Icon icon, const QString &caption, const QString &text, int buttons, int defaultButton)
{
    std::fprintf(stderr, "%s\n", stderrLine(caption, text).toUtf8().constData());
    // Flushed before the box waits, so a reader of the output sees the line while the box is still
    // open.
    std::fflush(stderr);
    if (!canShowBoxes())
        return defaultButton;

    // The owner may close while the box waits and take the box with it.
    const QPointer<QMessageBox> box = makeBox(icon, caption, text, buttons, defaultButton).release();
    const int clicked = box->exec();
    // If the owner took the box with it, the QPointer is null and the delete does nothing; a plain
    // pointer would free it twice.
    delete box.data();
    for (int button : AllButtons)
        if (clicked == boxButton(button))
            return button;
    // Closed with Escape or the close box: the cancelling answer the box offers, else its default.
    return (buttons & Cancel) ? Cancel : (buttons & No) ? No : defaultButton;
}
