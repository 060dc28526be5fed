#pragma once

#include <QString>

// What a name names: its stored form decides which characters it cannot hold.
enum class NameKind
{
    // Groups and rules of the group trees, plans: the tags of the marker language use "<", ">", "=", "[",
    // "]", "/", "@" and "%".
    RuleOrGroup,
    // Collection pages and data items: as rules, and no "'" either.
    PageOrItem,
    // Cleaning groups: one a line in zhengliname and framed by "<@" name "@>" in zhengliitem, so no line
    // break, "<@" or "@>".
    CleaningGroup,
};

// The one check of names the editors accept and the rule-text import stores: not blank after trimming, no
// line break or other control character, none of the characters the kind's stored form reserves. The name
// is checked as given; callers store it trimmed.
bool IsValidConfigName(const QString &name, NameKind kind);
