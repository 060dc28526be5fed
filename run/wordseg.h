#pragma once

#include <QString>

#include <functional>

class WordSegmenter;

// The word-segmentation data below the program folder. Its presence at start decides whether segmentation is
// on (BaseSettings.wsisvalid).
extern const QString WordSegLibraryFile;

// Loads the segmentation data once per process: `path` is the dictionary file (relative to the program
// folder unless absolute) with the rest of the data beside it. True at once when that data is loaded
// already; false when it cannot be loaded, and every later call tries again.
bool LoadWordSegLib(const QString &path);
// Releases the data (the process-wide segmenter is also released at exit).
void UnloadWordSegLib();
// The process-wide segmenter; loaded only after a successful LoadWordSegLib.
WordSegmenter &wordSegmenter();

// What a data item asks of segmentation: its text and the settings that filter the words.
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

// Segments the text and gives the keywords of its words that pass the filters (blocked words of
// BaseSettings.wsbaddict, length, excluded tags) in `result`, joined by the separator. Logs a purple warning
// and switches segmentation off (BaseSettings.wsisvalid) when the data does not load. False when the data
// does not load or a stop was requested (result empty); true otherwise, also when segmentation is off or the
// text is blank (result empty).
bool SegmentWords(const SegmentWordsRequest &request, QString &result);

// The data-item chain segments through this hook; the program connects SegmentWords to it.
using SegmentWordsHook = std::function<bool(const SegmentWordsRequest &request, QString &result)>;
SegmentWordsHook &segmentWordsHook();
