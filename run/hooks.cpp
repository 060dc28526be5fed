#include "run/hooks.h"

std::function<bool(const QString &text, const QString &synwords, const QString &wordsplit, int psortlevel,
                   QString &result)>
    rewriteHook;

std::function<bool(const QString &text, int flags, bool upper, QString &result)> pinyinHook;
