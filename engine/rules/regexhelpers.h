#pragma once

#include "engine/rules/regex.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The small routines through which rules match text. They take plain strings, never throw, and give an
// empty result (or the text unchanged) when a pattern does not compile. The routines that loop over matches
// call runIdle() once per match so that the window stays responsive during long pages.

// One row per match: the whole match, then each group in number order.
using Tregarray = QList<QStringList>;
// A value of a list or page rule: element 0 the name, element 1 the value.
using Tsubpara = std::array<QString, 2>;
// One row per match of a list or page rule, its values as name/value pairs.
using Tregpara = QList<QList<Tsubpara>>;

// Ties a rule that begins or ends with a lazy any-run to the start or end of the text.
QString AnchorPattern(const QString &pattern);
// The text with the regular-expression metacharacters escaped; with wildcards "*" and "?" match any run and
// any character, "**" and "??" the characters themselves.
QString EscapePattern(const QString &text, bool wildcards);
// An escaped literal in which every run of line breaks matches any run of whitespace.
QString LiteralToPattern(const QString &text);

bool RegexIsMatch(const QString &pattern, const QString &text, bool ignoreCase);
// Group 1 of the first match (ignoring case); empty when the pattern has no group.
QString RegexFirst(const QString &pattern, const QString &text, bool anchor);
// Group 1 of every match (ignoring case), joined by the separator.
QString RegexCollectGroups(const QString &pattern, const QString &text, const QString &separator,
                           bool anchor);
// Whole matches, or every group of each match, joined by the separator.
QString RegexJoinMatches(const QString &pattern, const QString &text, RegexPattern::Options options,
                         const QString &separator, bool allMatches, bool groups);
// Every match (or the first) with all its groups (ignoring case).
Tregarray RegexMatchArray(const QString &pattern, const QString &text, bool allMatches);
// The text with the first or every match replaced. The replacement is literal, except "$n" group references
// when groupRefs is set.
QString RegexReplaceText(const QString &text, const QString &pattern, const QString &replacement,
                         bool replaceAll, bool ignoreCase, bool groupRefs);

// For index 0 to 8, every occurrence of the marker (ignoring case) becomes the group reference "$1" to "$9";
// otherwise nothing.
QString ReplaceByGroupRef(const QString &marker, int index, const QString &text);
