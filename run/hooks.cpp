/*
 * Keeps one process-wide slot for each hook type and offers guarded calls for two of them. The
 * accessors return the slot by reference, so the same function serves to install a hook and to
 * read it.
 */
#include "run/hooks.h"

#include <type_traits>

namespace {

// One process-wide slot per hook. Every hook has a signature of its own, so its type names its slot.
template <typename Hook> Hook &slotOf()
{
    // Created on first use, so a hook can be installed even while other static objects are being
    // set up.
    static Hook hook;
    return hook;
}

template <typename First, typename... Rest> constexpr bool distinctTypes()
{
    // Compares the first type with all the others, then repeats on the rest until one is left.
    if constexpr (sizeof...(Rest) == 0)
        return true;
    else
        return (!std::is_same_v<First, Rest> && ...) && distinctTypes<Rest...>();
}

static_assert(distinctTypes<TranslateHook, CheckForUpdateHook, RequestRestartHook, SegmentWordsHook,
                            RewriteHook, PinyinHook>(),
              "two hooks of one type would share one slot");

} // namespace

TranslateHook &translateHook()
{
    return slotOf<TranslateHook>();
}

CheckForUpdateHook &checkForUpdateHook()
{
    return slotOf<CheckForUpdateHook>();
}

RequestRestartHook &requestRestartHook()
{
    return slotOf<RequestRestartHook>();
}

SegmentWordsHook &segmentWordsHook()
{
    return slotOf<SegmentWordsHook>();
}

RewriteHook &rewriteHook()
{
    return slotOf<RewriteHook>();
}

PinyinHook &pinyinHook()
{
    return slotOf<PinyinHook>();
}

bool restartArmedByHook()
{
    const RequestRestartHook &hook = requestRestartHook();
    // No hook and a hook that answers false give the same result.
    return hook && hook();
}

bool checkForUpdateByHook(int mode, const QString &extraArgument, const QString &programWord)
{
    const CheckForUpdateHook &hook = checkForUpdateHook();
    return hook && hook(mode, extraArgument, programWord);
}
