#pragma once

#include "engine/platform/prompts.h"

#include <QPointer>

#include <memory>

class QMessageBox;
class QWidget;

// Message boxes as Qt boxes. Every box text is also written to standard error as one line, so scripts and
// logs see what the user was told; on a platform without a screen (offscreen, minimal) the box is not shown
// and its default button is the answer, so the program never waits on a box nobody can click.
//
// A box belongs to a window and stands above it: the dialog in front, else the active window, else the
// owner the program names (the start window while it starts, then the main window). Over a window that
// stays on top (the start window) the box stays on top too, or that window would hide it.
class QtPrompts : public Prompts
{
public:
    int show(Icon icon, const QString &caption, const QString &text, int buttons, int defaultButton) override;

    void setOwner(QWidget *owner);
    // The window a box shown now belongs to; none when no window of the program is visible.
    QWidget *boxOwner() const;
    // The box as show() puts it up, not yet shown.
    std::unique_ptr<QMessageBox> makeBox(Icon icon, const QString &caption, const QString &text, int buttons,
                                         int defaultButton) const;

    // The line written to standard error for a box.
    static QString stderrLine(const QString &caption, const QString &text);
    static bool canShowBoxes();

private:
    QPointer<QWidget> m_owner;
};
