#pragma once

#include "run/hooks.h"

#include <QString>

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

// Segments the text and gives the keywords of its words that pass the filters (blocked words of
// BaseSettings.wsbaddict, length, excluded tags) in `result`, joined by the separator. Logs a purple warning
// and switches segmentation off (BaseSettings.wsisvalid) when the data does not load. False when the data
// does not load or a stop was requested (result empty); true otherwise, also when segmentation is off or the
// text is blank (result empty).
bool SegmentWords(const SegmentWordsRequest &request, QString &result);
