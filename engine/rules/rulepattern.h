#pragma once

#include "engine/rules/regexhelpers.h"

#include <QString>
#include <QStringList>

// Rules written as page source with tags in the varying places, turned into patterns, and the named-block
// text format "<@name@>content<@/name@>" that keeps several named values in one column.

// The pattern of a list or page rule: the rule's text literal (line-break runs match any whitespace),
// "<%var%>" a lazy run, the collecting tags named lazy groups, and the ends anchored where the rule starts or
// ends with a tag.
QString MarkerRuleToPattern(const QString &rule);
// Every match (or the first) of a list or page rule, its values as ("fileid", ...), ("title", ...),
// ("litpic", ...), ("content", ...), ("itemdata1", ...) ... pairs in that order; empty pairs fill the end of
// a row. Empty when nothing matches or the rule does not compile (a tag used twice, for one).
Tregpara MatchMarkerRule(const QString &rule, const QString &text, bool allMatches);
// The value of a named pair of a row, or an empty string.
QString subparaValue(const QList<Tsubpara> &row, const QString &name);

// A content rule ("<%content%>" in literal text) as a pattern whose one group is the content. With inPlace
// the rule itself is replaced by the pattern as well.
QString ContentRuleToPattern(const QString &rule);
QString ContentRuleToPattern(QString &rule, bool inPlace);
// Every "<%var%>" (any case) as a lazy run of any characters.
QString VarToLazyAny(const QString &text);

// The name of the first block of the text.
QString AtBlockContent(const QString &text);
// The content of the first block of that name (ignoring case), or an empty string.
QString NamedAtBlock(const QString &name, const QString &text);
// Names and contents of all blocks in order; blocks with a blank name are left out.
void SplitAtBlocks(const QString &text, QStringList &names, QStringList &contents);
