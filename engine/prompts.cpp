/*
 * Gives the engine one place to put its messages and questions, answered with the default button
 * until setPrompts installs another Prompts. The installed object is not owned here and must
 * outlive its use.
 */
#include "engine/prompts.h"

namespace {
class SilentPrompts final : public Prompts
{
public:
    int show(Icon, const QString &, const QString &, int, int defaultButton) override
    {
        return defaultButton;
    }
};

Prompts *&installedPrompts()
{
    static SilentPrompts silent;
    static Prompts *current = &silent;
    return current;
}
} // namespace

void Prompts::information(const QString &text, const QString &caption)
{
    show(Icon::Information, caption, text, Ok, Ok);
}

void Prompts::warning(const QString &text, const QString &caption)
{
    show(Icon::Warning, caption, text, Ok, Ok);
}

void Prompts::error(const QString &text, const QString &caption)
{
    show(Icon::Error, caption, text, Ok, Ok);
}

bool Prompts::question(const QString &text, const QString &caption, int defaultButton)
{
    return show(Icon::Question, caption, text, Yes | No, defaultButton) == Yes;
}

Prompts &prompts()
{
    return *installedPrompts();
}

void setPrompts(Prompts *prompts)
{
    // Taken on the first call, before anything is replaced, so a null argument brings back the
    // built-in silent object.
    static Prompts *const silent = installedPrompts();
    installedPrompts() = prompts ? prompts : silent;
}
