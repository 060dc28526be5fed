#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// Replace and cleaning rules: the named cleaning groups of a collection rule, each a list of find/replace
// rules in the marker language.
//
// Stored form (columns zhengliname and zhengliitem of a collection rule): zhengliname holds the group names,
// one a line; zhengliitem holds one block a group, "<@" name "@>" body "<@/" name "@>", blocks joined by
// CR LF. A body is "<%~%>" followed by find "<%=%>" replacement "<%~%>" for each rule. Line breaks inside a
// rule are stored as CR LF; on reading, "<%br%>" also stands for a line break.

struct CleaningRule
{
    QString find;
    QString replacement;
};

// The rules of a group body in stored order, line breaks restored. Pieces without "<%=%>" are left out;
// rules with an empty find part are kept (the editor shows them), applying skips them.
QList<CleaningRule> ReadCleaningRules(const QString &body);
// The body of a group as stored: "<%~%>" + find "<%=%>" replacement "<%~%>" for each rule.
QString WriteCleaningRules(const QList<CleaningRule> &rules);

// A group name that the stored form can carry: not blank, and without "<@", "@>" or a line break (each would
// end or split the group's block).
bool IsStorableCleaningGroupName(const QString &name);
// The stored block of one group; empty when the name cannot be stored.
QString CleaningGroupBlock(const QString &name, const QString &body);
// The body of the first block of that name (ignoring case), trimmed; empty when there is none.
QString CleaningGroupBody(const QString &zhengliitem, const QString &name);
// zhengliitem without any block of that name (ignoring case), trimmed.
QString RemoveCleaningGroup(const QString &zhengliitem, const QString &name);

// What a rule may refer to while it runs: the article's field references (the pipeline passes its expander;
// the rule tester passes none) and the time that time tags take.
struct CleaningContext
{
    std::function<QString(const QString &)> expandFieldRefs;
    QDateTime now = QDateTime::currentDateTime();
};

// One rule applied to the running value, in the preparation order of the marker language; the value keeps no
// leftover tag text afterwards.
QString ApplyCleaningRule(const QString &value, const CleaningRule &rule, const CleaningContext &context);
// Every rule of a group body applied in stored order.
QString ApplyCleaningBody(const QString &value, const QString &body, const CleaningContext &context);

// Turns the item tags of a find part into capture groups and those of the replacement into references to
// them. A "$" written in the replacement stays literal (it is protected as "#$#"); the references made here
// are written "${k}", so a digit after a tag never joins the group number.
void ItemMarkersToGroups(QString &find, QString &replacement);
// Replaces the matches of a prepared find pattern (ignoring case). With "<%p=" only some matches are
// replaced, or, when the find holds nothing else, the replacement is inserted at random places outside HTML
// tags. A pattern that does not compile leaves the text unchanged and logs a warning.
QString ApplyReplaceRule(const QString &text, const QString &find, const QString &replacement);
// The rule applied to an empty value.
void ApplyNullMarker(const QString &find, const QString &replacement, QString &value);
// A "<%eq!=" rule: the value becomes the replacement unless it is one of the listed words or in a listed
// range.
QString ApplyNotEqualMarker(const QString &value, const QString &find, const QString &replacement);
// Removes the leftover "<%...%>" and "<[...]>" tag text.
QString RemoveLeftoverTags(const QString &text);
// Removes only the leftover "<%...%>" tag text.
QString RemovePercentTags(const QString &text);

// The text without the match separators "#-0-#" and the page separators "#-^-#".
QString StripSeparatorMarks(const QString &text);
// Every run of ASCII whitespace becomes one blank; then every U+3000 and every "&nbsp;" one blank each.
QString CollapseSpaces(const QString &text);
// True when the text before the 1-based position holds a "<" after its last ">".
bool InsideTag(const QString &text, qsizetype position);
