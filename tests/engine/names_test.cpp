#include "engine/rules/cleaning.h"
#include "engine/rules/names.h"

#include <gtest/gtest.h>

TEST(ConfigNames, WhatEachKindRefuses)
{
    const struct
    {
        const char *name;
        bool rule, item, cleaning;
    } cases[] = {
        {"新建项(1)", true, true, true},   {" 名 ", true, true, true},      {"", false, false, false},
        {"   ", false, false, false},      {"\u3000", false, false, false}, {"a\r\nb", false, false, false},
        {"a\nb", false, false, false},     {"a\rb", false, false, false},   {"a\tb", false, false, false},
        {"a\u2028b", false, false, false}, {"a\x7f", false, false, false},  {"a<b", false, false, true},
        {"a>b", false, false, true},       {"a=b", false, false, true},     {"a[b", false, false, true},
        {"a]b", false, false, true},       {"a/b", false, false, true},     {"a@b", false, false, true},
        {"a%b", false, false, true},       {"a'b", true, false, true},      {"a<@b", false, false, false},
        {"a@>b", false, false, false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(IsValidConfigName(name, NameKind::RuleOrGroup), c.rule) << c.name;
        EXPECT_EQ(IsValidConfigName(name, NameKind::PageOrItem), c.item) << c.name;
        EXPECT_EQ(IsValidConfigName(name, NameKind::CleaningGroup), c.cleaning) << c.name;
        EXPECT_EQ(IsStorableCleaningGroupName(name), c.cleaning) << c.name;
    }
}
