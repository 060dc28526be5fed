/*
 * Fills the rewrite and pinyin hooks; the pinyin one always reports success, whatever the text.
 */
#include "app/runhooks.h"

#include "engine/text/pinyin.h"
#include "run/hooks.h"
#include "run/rewriter.h"

void ConnectRunHooks()
{
    rewriteHook = RunRewrite;
    pinyinHook = [](const QString &text, int flags, bool upper, QString &result) {
        result = ToPinyin(text, flags, upper);
        return true;
    };
}
