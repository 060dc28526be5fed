#pragma once

#include <QString>

#include <functional>

// Steps of the run pipeline whose routines live in other parts of the program. Each hook reports success;
// app/ connects them when the program starts, tests install their own. A step that is switched on while
// its hook is not connected fails with a red line in the work log.

// Synonym rewriting of a data item (RunRewrite): false on a time-out or a stop, result then as far as the
// rewrite got.
extern std::function<bool(const QString &text, const QString &synwords, const QString &wordsplit,
                          int psortlevel, QString &result)>
    rewriteHook;

// Chinese to pinyin of a data item (ToPinyin).
extern std::function<bool(const QString &text, int flags, bool upper, QString &result)> pinyinHook;
