#pragma once

// Routines as they were before they were reworked for speed, trimmed to the paths the benchmarks take. The
// benchmarks run them beside today's routines in the same run, to print the earlier figure as the baseline
// and to check that both give the same text. The helpers that changed with them are kept here as they were;
// the other shared helpers they call are today's.

#include "engine/rules/cleaning.h"

#include <QString>

namespace previous {

// A cleaning group: every rule's matches gathered as match objects into a growing list, then the leftover
// tags removed by searching the two-character openings as strings, after every rule.
QString ApplyCleaningBody(const QString &value, const QString &body, const CleaningContext &context);

// Attribute links made absolute: the page's root, folder and scheme taken apart again for every link, each
// link tidied several times over, the exception lines searched afresh for every link.
bool ResolveUrlArray(const QString &pageUrl, QString &pageText, const QString &urlattr,
                     const QString &exceptions);

} // namespace previous
