/*
 * Builds a fixed list of find and replacement pairs and has WriteCleaningRules turn it into text,
 * so every caller works with the same group. The finds are added first with empty replacements,
 * which delete what they match; two are then given a replacement by their position, and the
 * line-break rules go last.
 */
#pragma once

// The cleaning group the benchmarks run: the editor's default presets plus blank-line and "&nbsp;" rules,
// 20 rules in all, as a group body in its stored form.
#include "engine/rules/cleaning.h"

inline QString TypicalCleaningBody()
{
    const char *finds[] = {"<iframe<%var%></iframe>",
                           "<script<%var%></script>",
                           "<select<%var%></select>",
                           "<input<%var%>>",
                           "<textarea<%var%></textarea>",
                           "<object<%var%></object>",
                           "<form<%var%></form>",
                           "<t<%var%>>",
                           "</t<%var%>>",
                           "<div<%var%>>",
                           "</div>",
                           "<a<%var%>>",
                           "</a>",
                           "<font<%var%>>",
                           "</font>",
                           " on<%var%>=\"<%var%>\"",
                           "&nbsp;",
                           "<p<%var%>>"};
    QList<CleaningRule> rules;
    for (const char *find : finds)
        rules.append({QString::fromUtf8(find), QString()});
    // Index 16 is the nbsp entry and 17 the opening p tag. A find inserted before them in the
    // array shifts these numbers.
    rules[16].replacement = QStringLiteral(" ");
    rules[17].replacement = QStringLiteral("<p>");
    // With the 18 finds above, these two bring the group to 20 rules.
    rules.append({QStringLiteral("<%crlf%><%blank%>"), QStringLiteral("\r\n")});
    rules.append({QStringLiteral("<%crlf%>"), QStringLiteral("\r\n")});
    return WriteCleaningRules(rules);
}
