/*
 * Checks conversion between text and bytes by code page number, where the third argument chooses
 * strict or lenient handling and ok reports success.
 */
#include "engine/text/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, RoundTripsThroughCommonCodePages)
{
    const QString chinese = QStringLiteral("中文测试");
    for (int cp : {936, 54936, 65001, 1200, 1201}) {
        bool ok = false;
        const QByteArray bytes = CodePage::encode(chinese, cp, true, &ok);
        ASSERT_TRUE(ok) << "code page " << cp;
        EXPECT_EQ(CodePage::decode(bytes, cp, true, &ok), chinese) << cp;
        EXPECT_TRUE(ok) << cp;
    }
    // Fixed bytes, since a round trip alone would also pass with a wrong table used both ways.
    EXPECT_EQ(CodePage::encode(QStringLiteral("中"), 936, true), QByteArray("\xD6\xD0"));
    EXPECT_EQ(CodePage::decode(CodePage::encode(QStringLiteral("中文測試"), 950, true), 950, true),
              QStringLiteral("中文測試"));
}

TEST(CodePage, StrictFailsWhereLenientSubstitutes)
{
    // ok starts as true so that the failing call has to clear it.
    bool ok = true;
    // Split in two because "\xFFb" would be read as one hex escape.
    const QByteArray brokenUtf8("a\xFF"
                                "b");
    EXPECT_TRUE(CodePage::decode(brokenUtf8, 65001, true, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(CodePage::decode(brokenUtf8, 65001, false, &ok), QStringLiteral("a\uFFFDb"));
    EXPECT_TRUE(ok);

    CodePage::encode(QStringLiteral("中"), 1252, true, &ok);
    EXPECT_FALSE(ok);
}

TEST(CodePage, UnknownCodePagesAreReportedNotGuessed)
{
    EXPECT_FALSE(CodePage::isSupported(12345));
    bool ok = true;
    EXPECT_TRUE(CodePage::decode("abc", 12345, false, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(CodePage::isSupported(1251));
    EXPECT_TRUE(CodePage::isSupported(866));
}
