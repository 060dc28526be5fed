/*
 * Checks where AddWorkLog sends a line: to the sink, and for some views also into the global
 * PlanLog texts, with the colour of Info lines setting the global flags. Secrets registered with
 * AddLogSecret are replaced by six stars on both ways. The texts, flags and secrets outlive a
 * test, so the fixture resets the first two and tests that register secrets clear them.
 */
#include "engine/platform/worklog.h"
#include "support/recording.h"

#include <gtest/gtest.h>

class WorkLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlanLogInfo.clear();
        PlanLogPost.clear();
        PlanLogResult.clear();
        PlanLogHasWarning = PlanLogHasError = false;
    }
    RecordingLogSink sink;
};

TEST_F(WorkLogTest, GathersOnlyTheViewsThatFeedThePlanLog)
{
    AddWorkLog(WorkView::Info, QStringLiteral("执行：a"), LogColour::Black);
    AddWorkLog(WorkView::codeview, QStringLiteral("source"), LogColour::Black);
    AddWorkLog(WorkView::codeview_post, QStringLiteral("p=1"), LogColour::Black);
    // Red on a view other than Info, so that the check of the error flag below fails if the colour
    // alone decides.
    AddWorkLog(WorkView::codeview_result, QStringLiteral("[ok]"), LogColour::Red);

    EXPECT_EQ(PlanLogInfo, QStringLiteral("执行：a\r\n"));
    EXPECT_EQ(PlanLogPost, QStringLiteral("p=1\r\n"));
    EXPECT_EQ(PlanLogResult, QStringLiteral("[ok]\r\n"));
    EXPECT_FALSE(PlanLogHasError) << "only Info lines set the flags";
    EXPECT_EQ(sink.lines.size(), 4);
}

TEST_F(WorkLogTest, InfoColoursSetTheWarningAndErrorFlags)
{
    // An empty text shows that the flag comes from the colour and not from words in the line.
    AddWorkLog(WorkView::Info, QString(), LogColour::Purple);
    EXPECT_TRUE(PlanLogHasWarning);
    EXPECT_FALSE(PlanLogHasError);
    AddWorkLog(WorkView::Info, QStringLiteral("错误：x"), LogColour::Red);
    EXPECT_TRUE(PlanLogHasError);
}

TEST(WorkLogLimits, EachViewHasItsLineLimit)
{
    EXPECT_EQ(workViewLineLimit(WorkView::Info), 1000);
    EXPECT_EQ(workViewLineLimit(WorkView::codeview), 3000);
    EXPECT_EQ(workViewLineLimit(WorkView::codeview_fx), 3000);
    EXPECT_EQ(workViewLineLimit(WorkView::codeview_post), 1000);
    EXPECT_EQ(workViewLineLimit(WorkView::codeview_result), 1200);
}

TEST_F(WorkLogTest, RegisteredSecretsAreMaskedInViewsAndGatheredTexts)
{
    AddLogSecret(QStringLiteral("pa55word"));
    // The first secret is the beginning of this one. Were the shorter replaced first,
    // "******-long" would stay in the log, so the longer has to be masked first.
    AddLogSecret(QStringLiteral("pa55word-long"));
    AddLogSecret(QStringLiteral("ab")); // too short to register
    AddWorkLog(WorkView::codeview_post, QStringLiteral("user=u&pwd=pa55word-long&again=pa55word&x=ab"),
               LogColour::Black);
    // Masking happens when a line is added: the line above keeps its stars after this call.
    ClearLogSecrets();
    AddWorkLog(WorkView::Info, QStringLiteral("pa55word"), LogColour::Black);

    EXPECT_EQ(PlanLogPost, QStringLiteral("user=u&pwd=******&again=******&x=ab\r\n"));
    EXPECT_EQ(sink.text(WorkView::codeview_post), QStringLiteral("user=u&pwd=******&again=******&x=ab"));
    EXPECT_EQ(sink.text(WorkView::Info), QStringLiteral("pa55word"))
        << "cleared secrets are no longer masked";
}

TEST_F(WorkLogTest, SecretsAreMaskedInTheirEncodedSpellings)
{
    // The sign, the space, the slash and the Chinese character each change when encoded, so every
    // spelling below differs from the plain text.
    AddLogSecret(QStringLiteral("p@ss w/密"));
    const char *spellings[] = {
        "p%40ss%20w%2F%E5%AF%86", // percent-encoded UTF-8
        "p%40ss+w%2f%e5%af%86",   // form-encoded, lower-case digits
        "p@ss%20w/%C3%9C",        // a character GBK spells otherwise stays: no match
        "p%40ss+w%2F%C3%DC",      // GBK bytes
        "p@ss w/密",              // plain
    };
    for (const char *spelling : spellings)
        AddWorkLog(WorkView::codeview_post, QStringLiteral("pwd=") + QString::fromUtf8(spelling) + u';',
                   LogColour::Black);
    ClearLogSecrets();
    EXPECT_EQ(sink.text(WorkView::codeview_post).toStdString(),
              QStringLiteral("pwd=******;\npwd=******;\npwd=p@ss%20w/%C3%9C;\npwd=******;\npwd=******;")
                  .toStdString());
}
