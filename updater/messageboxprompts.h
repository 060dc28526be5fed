#pragma once

#include "engine/platform/prompts.h"

// The updater's boxes: Qt message boxes kept on top of every window and modal for the whole program, as
// the question before the main program is closed must be. (The updater links none of the main program's
// widgets, so it has its own.) On a platform without a screen the default button answers.
class MessageBoxPrompts : public Prompts
{
public:
    int show(Icon icon, const QString &caption, const QString &text, int buttons, int defaultButton) override;
};
