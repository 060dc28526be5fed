#include "engine/platform/prompts.h"

#include "engine/platform/services.h"

namespace {
class SilentPrompts final : public Prompts
{
public:
    int show(Icon, const QString &, const QString &, int, int defaultButton) override
    {
        return defaultButton;
    }
};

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

// Any result other than Yes counts as no. With the silent prompts the answer is simply whether
// defaultButton is Yes.
bool Prompts::question(const QString &text, const QString &caption, int defaultButton)
{
    return show(Icon::Question, caption, text, Yes | No, defaultButton) == Yes;
}

Prompts &prompts()
{
    static SilentPrompts silent;
    // Looked up on each call, so prompts installed later take effect at once.
    Prompts *installed = services().prompts;
    return installed ? *installed : silent;
}
