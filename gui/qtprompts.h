#pragma once

#include "engine/platform/prompts.h"

// Message boxes as Qt boxes. Every box text is also written to standard error as one line, so scripts and
// logs see what the user was told; on a platform without a screen (offscreen, minimal) the box is not shown
// and its default button is the answer, so the program never waits on a box nobody can click.
class QtPrompts : public Prompts
{
public:
    int show(Icon icon, const QString &caption, const QString &text, int buttons, int defaultButton) override;

    // The line written to standard error for a box.
    static QString stderrLine(const QString &caption, const QString &text);
    static bool canShowBoxes();
};
