#pragma once

#include <QString>

#include <functional>

// Steps of the run pipeline whose routines the program plugs in when it starts (app/), so the pipeline
// builds and is tested without them. A hook gives back its value together with whether the step did its
// work; a step never passes for work it did not do. A hook nobody connected is empty: a step that is
// switched on and finds its hook empty fails with a red line.
struct HookResult
{
    QString value;
    bool ok = false;
};

// Translates one value: mode (0 Google, 1 Youdao, 3 local simplified/traditional), source and target
// language, the text, the wait before every attempt in seconds, the target site's code page, and the run's
// user agent (empty: the settings').
using TranslateHook =
    std::function<HookResult(int mode, const QString &source, const QString &target, const QString &text,
                             int delaySeconds, int codePage, const QString &userAgent)>;
TranslateHook &translateHook();

// The update check in its mode (1 automatic, 2 by the user) with the extra argument for the updater and the
// program word; true when the check could be made.
using CheckForUpdateHook =
    std::function<bool(int mode, const QString &extraArgument, const QString &programWord)>;
CheckForUpdateHook &checkForUpdateHook();

// Arms the restart through the updater after the event loop; true only when it is armed, and only then may
// the caller close the main window.
using RequestRestartHook = std::function<bool()>;
RequestRestartHook &requestRestartHook();

// What a data item asks of word segmentation: its text and the settings that filter the words.
struct SegmentWordsRequest
{
    QString text;
    // Tags whose words never reach the keywords, separated by commas or blanks ("x,w," or ",a ad an ag,x,w");
    // x (blanks and punctuation) and w are always among them.
    QString excludedTags;
    QString separator; // between the keywords of the result; a blank when empty
    int keywordCount = 0;
    int minimumLength = 0; // in characters
    int maximumLength = 0;
    bool useUserDictionary = true;
};

// The keywords of an item's text (SegmentWords): fails when the segmentation data does not load or a stop
// was requested.
using SegmentWordsHook = std::function<HookResult(const SegmentWordsRequest &request)>;
SegmentWordsHook &segmentWordsHook();

// Rewrites one value with the rule's synonym lines and shuffles its paragraphs (RunRewrite); not ok on a
// time-out or a stop, the value then as far as the rewrite got.
using RewriteHook = std::function<HookResult(const QString &text, const QString &synwords,
                                             const QString &wordsplit, int psortlevel)>;
RewriteHook &rewriteHook();

// Chinese to pinyin of one value (ToPinyin with its flags and upper-case choice).
using PinyinHook = std::function<HookResult(const QString &text, int flags, bool upper)>;
PinyinHook &pinyinHook();

// The answers of the two hooks above, as the pipeline asks them: no restart is armed and no check is made
// while a hook is empty.
bool restartArmedByHook();
bool checkForUpdateByHook(int mode, const QString &extraArgument, const QString &programWord);
