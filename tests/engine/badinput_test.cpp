// Broken and extreme input through every text, pattern and template routine: each must come back with its
// empty or unchanged result, never crash or hang.
#include "engine/rules/regexhelpers.h"
#include "engine/rules/rulepattern.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/encoding.h"
#include "engine/text/filenames.h"
#include "engine/text/hash.h"
#include "engine/text/text.h"

#include <gtest/gtest.h>

namespace {

// Sixteen inputs, each broken in its own way: a null string, blanks only, unpaired surrogates, cut
// percent and entity escapes, unclosed template tags, loop counters at the edge of 64 bits,
// unbalanced patterns, and two very long strings.
QStringList nastyTexts()
{
    // Half of a surrogate pair is valid in a QString but has no UTF-8 form, so every conversion to
    // bytes has to cope with it.
    const QString loneHigh(QChar(0xD800));
    const QString loneLow(QChar(0xDC00));
    return {
        QString(),
        QStringLiteral(" \r\n\t"),
        loneHigh,
        QStringLiteral("a") + loneLow + QStringLiteral("b") + loneHigh,
        QStringLiteral("%"),
        QStringLiteral("%E4%B8"),
        QStringLiteral("&#xD800;&#;&#x;&amp"),
        QStringLiteral("\\u12\\uZZZZ\\u"),
        QStringLiteral("<%s=loop,,,,%><%l=%><%rs=-,%><%r=-%><%r=,%><[time=]><%t="),
        QStringLiteral("<%s=loop,1,9223372036854775807,9223372036854775807,1%>"),
        QStringLiteral("<%s=loop,-9223372036854775807,9223372036854775807,1,0%><%l=loop,1,99999999999,1,1%>"),
        QStringLiteral("<@@><@/@><@a@><@/a@>"),
        QStringLiteral("(((((((((("),
        QStringLiteral("[\\s\\S]*?)"),
        QString(2000, u'('),
        QString(100000, QChar(0x4E2D)),
    };
}

} // namespace

// Each text meets each other text and itself, 256 pairs in all. Most results are dropped on
// purpose: for those calls, returning at all is the check.
TEST(BadInput, EveryRoutineCopesWithBrokenAndExtremeText)
{
    const QStringList texts = nastyTexts();
    for (const QString &a : texts) {
        for (const QString &b : texts) {
            EXPECT_LE(FindText(a, b, false), b.size());
            CountText(a, b, false);
            // Find text and replacement are the same, so whatever matches, the length must stay
            // that of b.
            EXPECT_EQ(ReplaceAllNoCase(b, a, a).size(), b.size());
            ContainsKeyword(b, a);
            RegexIsMatch(a, b, true);
            RegexFirst(a, b, true);
            RegexCollectGroups(a, b, QStringLiteral(","), true);
            RegexJoinMatches(a, b, RegexPattern::MultiLine, QStringLiteral(","), true, true);
            RegexMatchArray(a, b, true);
            RegexReplaceText(b, a, a, true, true, true);
            MatchMarkerRule(a, b, true);
            NamedAtBlock(a, b);
        }
        TrimAll(a);
        EscapeFileName(a);
        IsValidFileName(a);
        TextHash(a);
        for (int codePage : {0, 936, 1252, 12345}) {
            UrlEncodePath(a, codePage);
            UrlEncodeForm(a, codePage);
            UrlDecodeText(a, codePage);
            UrlDecodeCodePage(a, codePage);
            EncodeUrlForCodePage(a, codePage);
            EncodeQueryForCodePage(a, codePage);
        }
        DecodePercentU(a);
        // Only emptiness is compared, since an unpaired surrogate cannot come back from UTF-8
        // unchanged.
        EXPECT_EQ(Base64DecodeUtf8(Base64EncodeUtf8(a)).size() > 0, !a.isEmpty());
        QStringList names, contents, pieces;
        SplitAtBlocks(a, names, contents);
        EXPECT_EQ(names.size(), contents.size());
        // A negative width must end the call, not keep the splitting loop running.
        SplitFixedWidth(a, -3, pieces);
        // Works on a copy, because a is const and still needed by the calls below.
        QString valueTemplate = a, value;
        ExpandValueMarkers(valueTemplate, value);
        ExpandValueMarkersTest(a, 50);
        ExpandRandomPick(a);
        ExpandRandomString(a);
        FormatTimePattern(a, QDateTime::currentDateTime());
        ContentRuleToPattern(a);
        DigitsAsWords(a, 3);
    }
}
