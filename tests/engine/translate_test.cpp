#include "engine/data/settings.h"
#include "engine/net/chineseconv.h"
#include "engine/net/translate.h"
#include "engine/platform/inifile.h"
#include "support/installers.h"
#include "support/recording.h"
#include "support/translationserver.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Answer = TranslationStandIn::Answer;

// Translations against the stand-in service, with an Orvinta.ini of the test's own that points both
// service addresses at it.
class TranslateTest : public ::testing::Test
{
protected:
    // A single attempt lets a failure surface at once; the tests about retrying raise the number
    // themselves. If the addresses can't be written, the fatal assertion keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(standIn.writeAddresses(iniPath));
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
    }

    // Returns the whole of the first line that matches in view, colour and content, so callers can
    // compare the full text as well as test for presence. No match gives an empty string.
    QString lineIn(WorkView view, quint32 colour, const QString &needle) const
    {
        for (const RecordingLogSink::Line &line : log.lines)
            if (line.view == view && line.colour == colour && line.text.contains(needle))
                return line.text;
        return QString();
    }
    // Counts across views and colours; a line that holds the needle twice still counts once.
    qsizetype linesWith(const QString &needle) const
    {
        qsizetype count = 0;
        for (const RecordingLogSink::Line &line : log.lines)
            count += line.text.contains(needle) ? 1 : 0;
        return count;
    }

    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    // Members are built in the order they are declared: dir must come before iniPath, which is
    // made from it, and iniPath before ini, which takes it. Destruction runs the other way round,
    // so the folder outlives both.
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("Orvinta.ini"));
    Installed<QString> ini{DataConfig.inipathname, iniPath};
    Installed<int> noProxy{BaseSettings.isproxy, 4};
    Installed<QString> youdaoTemplate{BaseSettings.transruleyd, DefaultTransRuleYd};
    RecordingLogSink log;
    TranslationStandIn standIn;
};

TEST_F(TranslateTest, GooglePostsItsEightFieldsAsUtf8AndReadsTheAnswer)
{
    // The rule's code page is the target site's; the service gets UTF-8 whatever it says.
    const QString text = QStringLiteral("汉语 a+b&c=d \"引号\" back\\slash\r\nline");
    const Translation result = TranslateText(TranslateByGoogle, "zh-CN", "en", text, 0, 936);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "EN[" + text + "]");

    // Must be a fatal assertion, since first() needs a non-empty list.
    ASSERT_EQ(standIn.requestCount(), 1);
    const TranslationStandIn::Request request = standIn.requests().first();
    EXPECT_EQ(request.path, "/translate_a/t");
    // The order is checked apart from the values, because looking a field up by name would not
    // notice a change of order.
    EXPECT_EQ(request.fieldOrder, QStringList({"client", "langpair", "tl", "sl", "q", "hl", "ie", "oe"}));
    const QList<std::pair<const char *, QString>> fields = {
        {"client", "t"}, {"langpair", "zh-CN|en"}, {"tl", "en"},    {"sl", "zh-CN"},
        {"q", text},     {"hl", "zh-CN"},          {"ie", "UTF-8"}, {"oe", "UTF-8"}};
    for (const auto &[name, value] : fields)
        EXPECT_EQ(request.form.value(name), value) << name;

    // The answer is shown in the source view between its header and rule line.
    EXPECT_EQ(lineIn(WorkView::codeview, LogColour::Blue, ">>翻译系统反馈信息:"), "\r\n>>翻译系统反馈信息:");
    EXPECT_TRUE(lineIn(WorkView::codeview, LogColour::Black, "[[[\"EN[").startsWith("[[[\"EN["));
    EXPECT_EQ(lineIn(WorkView::codeview, LogColour::Green, "====="), "=================================\r\n");
}

TEST_F(TranslateTest, YoudaoPostsTypeAndKeyAndRepairsTheMarkup)
{
    // The answer has blanks inside its tags and two depths of escaping: "&amp;quot;" has to be
    // resolved twice to become a quote, "&quot;" once.
    standIn.setTranslator([](const QString &) { return QStringLiteral("< b >x< /b > &amp;quot;y&quot;"); });
    const Translation result =
        TranslateText(TranslateByYoudao, "zh-CN", "en", QStringLiteral("<b>粗</b>"), 0, 0);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "<b>x</b> \"y\"");

    // An answer as the service writes it, its lines ended by CR LF.
    standIn.answerWith(Answer::GivenBody, 1);
    standIn.setBody("errorCode=0\r\nresult=Hello world\r\n");
    EXPECT_EQ(TranslateText(TranslateByYoudao, "zh-CN", "en", QStringLiteral("你好世界"), 0, 0).text,
              "Hello world");

    // Written between two calls, so the last request also shows that the key is taken from the ini
    // file at the time of the call.
    ASSERT_TRUE(IniFile(iniPath).writeString("translate", "keyfrom", "ourkey"));
    EXPECT_TRUE(TranslateText(TranslateByYoudao, "zh-TW", "ja", QStringLiteral("字"), 0, 0).ok);

    const QList<TranslationStandIn::Request> requests = standIn.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, "/translate");
    EXPECT_EQ(requests[0].fieldOrder, QStringList({"type", "doctype", "keyfrom", "xmlVersion", "i"}));
    // Both language codes are put in capitals, "-" becomes "_" and a "2" joins them: "zh-CN" and
    // "en" give "ZH_CN2EN", and "zh-TW" and "ja" give "ZH_TW2JA".
    EXPECT_EQ(requests[0].form.value("type"), "ZH_CN2EN");
    EXPECT_EQ(requests[0].form.value("doctype"), "text");
    EXPECT_EQ(requests[0].form.value("keyfrom"), "481qd");
    EXPECT_EQ(requests[0].form.value("xmlVersion"), "1.1");
    EXPECT_EQ(requests[0].form.value("i"), "<b>粗</b>");
    // Index 2 is the call made after the key was written; index 1 is the one with the fixed body.
    EXPECT_EQ(requests[2].form.value("type"), "ZH_TW2JA");
    EXPECT_EQ(requests[2].form.value("keyfrom"), "ourkey");
}

TEST_F(TranslateTest, TheServicesGetNoCookiesAndKeepNone)
{
    // Google is asked twice running, so a cookie kept from its first answer would show in the
    // second request; the Youdao call then shows that none is carried over to the other service.
    for (int mode : {TranslateByGoogle, TranslateByGoogle, TranslateByYoudao})
        EXPECT_TRUE(TranslateText(mode, "zh-CN", "en", QStringLiteral("文"), 0, 0).ok);
    ASSERT_EQ(standIn.requestCount(), 3);
    for (const TranslationStandIn::Request &request : standIn.requests())
        EXPECT_EQ(request.cookie, QString()); // every answer set one
}

TEST_F(TranslateTest, NothingToTranslateSucceedsWithoutARequest)
{
    struct Case
    {
        int mode;
        const char *source;
        const char *target;
        QString text;
    };
    // A missing source or target language, or a text of nothing but blanks, counts as done in each
    // mode tried here. The ideographic space U+3000 is a blank too. The text comes back exactly as
    // given, not trimmed.
    const Case cases[] = {
        {TranslateByGoogle, "", "en", QStringLiteral("文本")},
        {TranslateByYoudao, "zh-CN", "", QStringLiteral("文本")},
        {TranslateByGoogle, "zh-CN", "en", QString()},
        {TranslateByYoudao, "zh-CN", "en", QStringLiteral(" \r\n\t\u3000 ")},
        {TranslateLocally, "zh-CN", "zh-TW", QStringLiteral("  ")},
    };
    for (const Case &c : cases) {
        const Translation result = TranslateText(c.mode, c.source, c.target, c.text, 0, 0);
        EXPECT_TRUE(result.ok) << c.source << c.target;
        EXPECT_EQ(result.text, c.text);
    }
    EXPECT_EQ(standIn.requestCount(), 0);
}

TEST_F(TranslateTest, NoTranslationWithoutARequestIsAFailure)
{
    // A high surrogate without its partner has no UTF-8 form, so this text can't be posted.
    const QString lone = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd");
    struct Case
    {
        const char *what;
        int mode;
        const char *target;
        QString text;
        const char *line;
        quint32 colour;
    };
    // In these cases the original text comes back with ok false, whereas a service that was asked
    // and failed leaves the text empty. Unsupported settings are reported in red as an error, the
    // text that can't be encoded in green as a status.
    const Case cases[] = {
        {"local pair other than simplified/traditional", TranslateLocally, "en", QStringLiteral("汉语"),
         "错误：不支持的翻译设置", LogColour::Red},
        {"unknown mode", 2, "en", QStringLiteral("汉语"), "错误：不支持的翻译设置", LogColour::Red},
        {"a text UTF-8 cannot carry", TranslateByGoogle, "en", lone, "状态：翻译失败", LogColour::Green},
    };
    for (const Case &c : cases) {
        // The first two cases expect the same message, so a line left from one would satisfy the
        // other.
        log.lines.clear();
        const Translation result = TranslateText(c.mode, "zh-CN", c.target, c.text, 0, 0);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.text, c.text) << c.what;
        EXPECT_FALSE(lineIn(WorkView::Info, c.colour, QString::fromUtf8(c.line)).isEmpty()) << c.what;
    }

    // An address set to nothing sends nothing.
    ASSERT_TRUE(IniFile(iniPath).writeString("translate", "googleurl", ""));
    const Translation unset = TranslateText(TranslateByGoogle, "zh-CN", "en", QStringLiteral("汉语"), 0, 0);
    EXPECT_FALSE(unset.ok);
    EXPECT_EQ(lineIn(WorkView::Info, LogColour::Red, "网址"), "错误：翻译系统网址未设置");
    // The count covers the whole test: none of the cases above reached the service either.
    EXPECT_EQ(standIn.requestCount(), 0);
}

TEST_F(TranslateTest, AFailingServiceIsAskedAgainAndTheFailureReported)
{
    struct Case
    {
        const char *what;
        Answer answer;
        int attempts;
        qsizetype posts;
    };
    // Only the failed HTTP exchange is worth repeating and uses up all its attempts. An answer
    // that arrived but holds no translation ends the matter after one post, however many attempts
    // are allowed.
    const Case cases[] = {
        {"HTTP 500 every time", Answer::ServerError, 3, 3},
        {"an empty answer", Answer::EmptyBody, 3, 1},
        {"an answer without the pattern", Answer::WithoutPattern, 2, 1},
    };
    qsizetype postsBefore = 0;
    for (const Case &c : cases) {
        log.lines.clear();
        standIn.answerWith(c.answer);
        runState().NetAttempts = c.attempts;
        for (int mode : {TranslateByGoogle, TranslateByYoudao}) {
            const Translation result = TranslateText(mode, "zh-CN", "en", QStringLiteral("汉语"), 0, 0);
            EXPECT_FALSE(result.ok) << c.what;
            EXPECT_EQ(result.text, QString()) << c.what;
            EXPECT_EQ(standIn.requestCount() - postsBefore, c.posts) << c.what << " mode " << mode;
            postsBefore = standIn.requestCount();
        }
        // The retry line is logged between attempts, so n posts give n - 1 of them for each of the
        // two modes: 3 posts make 2 * (3 - 1) = 4 lines, 1 post makes none. The final failure line
        // appears once per mode.
        EXPECT_EQ(linesWith("状态：访问翻译系统失败，尝试重新访问"), 2 * (c.posts - 1)) << c.what;
        EXPECT_EQ(linesWith("状态：翻译失败"), 2) << c.what;
    }
}

TEST_F(TranslateTest, AStalledServiceTimesOutAndTheNextAttemptGoesOn)
{
    runState().ReadTimeoutSeconds = 1;
    runState().NetAttempts = 2;
    // Only the first request stalls. It runs into the one-second limit, and the second is answered
    // normally, which makes two posts and one retry line.
    standIn.answerWith(Answer::Stall, 1);
    const Translation result = TranslateText(TranslateByGoogle, "zh-CN", "en", QStringLiteral("汉语"), 0, 0);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "EN[汉语]");
    EXPECT_EQ(standIn.requestCount(), 2);
    EXPECT_EQ(linesWith("状态：访问翻译系统失败，尝试重新访问"), 1);
}

TEST_F(TranslateTest, AStopEndsTheTranslationAsAFailure)
{
    // During a 30 s access delay: nothing is posted and the wait ends at once.
    int idleCalls = 0;
    // The idle hook runs while the translation waits, so a stop set on its twentieth call arrives
    // in the middle of the delay and not before it.
    services().idle = [&] {
        if (++idleCalls == 20)
            runState().StopRequested = true;
    };
    QElapsedTimer clock;
    clock.start();
    Translation result = TranslateText(TranslateByGoogle, "zh-CN", "en", QStringLiteral("汉语"), 30, 0);
    // The limit lies well under the 30 s delay, so the wait can't simply have run out.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(standIn.requestCount(), 0);

    // Before any attempt.
    runState().StopRequested = true;
    result = TranslateText(TranslateByYoudao, "zh-CN", "en", QStringLiteral("汉语"), 0, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(standIn.requestCount(), 0);

    // While the answer is awaited: the post was made, its answer is not taken.
    runState().StopRequested = false;
    // Longer than the 10 s bound below, so finishing within the bound must come from the stop and
    // not from the read timeout.
    runState().ReadTimeoutSeconds = 20;
    standIn.answerWith(Answer::Stall, 1);
    // The stop is held back until the request has arrived. Comparing with 0 works because neither
    // earlier call in this test sent anything.
    services().idle = [&] {
        if (standIn.requestCount() > 0)
            runState().StopRequested = true;
    };
    clock.restart();
    result = TranslateText(TranslateByGoogle, "zh-CN", "en", QStringLiteral("汉语"), 0, 0);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(standIn.requestCount(), 1);
    EXPECT_EQ(linesWith("尝试重新访问"), 0);
}

TEST_F(TranslateTest, AMegabyteGoesInOneRequest)
{
    // 512 * 1024 UTF-16 units are one megabyte in memory. Each line carries the offset at which it
    // starts, so a lost or repeated piece changes the text, and "&", "=", "+" and "%" are the
    // characters that form encoding has to escape.
    QString text;
    while (text.size() < 512 * 1024)
        text += QStringLiteral("第%1段：中文与 English & symbols = + % \r\n").arg(text.size());
    const Translation result = TranslateText(TranslateByGoogle, "zh-CN", "en", text, 0, 65001);
    ASSERT_EQ(standIn.requestCount(), 1);
    EXPECT_EQ(standIn.requests().first().form.value("q"), text);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "EN[" + text + "]");
}

TEST(TranslationAnswers, GoogleAnswersAreUnescaped)
{
    // Raw literals leave the backslashes to the parser. A lone surrogate escape becomes U+FFFD,
    // the "#-0-#" marker is dropped, and the first strings of several segments are joined, so
    // "Hello. " and "World" give one sentence. An answer without the expected shape gives an empty
    // string.
    const QList<std::pair<QString, QString>> cases = {
        {R"([[["\u4f60\u597d","hi",null,null,1]],null,"en"])", QStringLiteral("你好")},
        {R"([[["say \"hi\"","x"]]])", QStringLiteral("say \"hi\"")},
        {R"([[["a\\b","x"]]])", QStringLiteral("a\\b")},
        {R"([[["bad \ud800 half","x"]]])", QStringLiteral("bad \uFFFD half")},
        {R"([[["a#-0-#b","x"]]])", QStringLiteral("ab")},
        {R"([[["one\ntwo\r\tend","x"]]])", QStringLiteral("one\ntwo\r\tend")},
        {R"([[["Hello. ","你好。",null],["World","世界",null]],null,"zh-CN"])",
         QStringLiteral("Hello. World")},
        {QStringLiteral("<html>no translation</html>"), QString()},
    };
    for (const auto &[answer, expected] : cases)
        EXPECT_EQ(ParseGoogleAnswer(answer), expected) << answer.toStdString();
}

TEST(TranslationAnswers, YoudaoAnswersAreMatchedAnchoredAndRepaired)
{
    // With an empty rule the text after "result=" is taken, whether or not a line break stands
    // before it, and the line break that ends it is left out. An answer without "result=" gives an
    // empty string.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("errorCode=0result=Hello"), QStringLiteral("Hello")},
        {QStringLiteral("errorCode=0\r\nresult=Hello world\r\n"), QStringLiteral("Hello world")},
        {QStringLiteral("errorCode=0\r\nresult=< b >x< /b >\r\n"), QStringLiteral("<b>x</b>")},
        {QStringLiteral("errorCode=50\r\n"), QString()},
    };
    for (const auto &[answer, expected] : cases)
        EXPECT_EQ(ParseYoudaoAnswer(answer, QString()), expected) << answer.toStdString();
    // A rule marks the wanted part with "<%content%>" and is applied again after each match, so
    // "Hi" and "!" are joined.
    EXPECT_EQ(ParseYoudaoAnswer("<r>Hi</r><r>!</r>", "<r><%content%></r>"), "Hi!");

    // Entity names match in any case. Blanks next to "<", ">", "=" and "/" go, even inside a
    // quoted value, where "x / y" becomes "x/y". Doubled angle brackets shrink to one and
    // backslashes before quotes are dropped. The marker is matched with the digit zero only, so
    // "#-O-#" with a letter stays.
    const QList<std::pair<QString, QString>> repairs = {
        {QStringLiteral("&AMP;lt; b&gt;"), QStringLiteral("<b>")},
        {QStringLiteral("it&#39;s &QUOT;x&quot;"), QStringLiteral("it's \"x\"")},
        {QStringLiteral("<\u3000p\u3000>"), QStringLiteral("<p>")},
        {QStringLiteral("<a href = \"x / y\">"), QStringLiteral("<a href=\"x/y\">")},
        {QStringLiteral("\\\"q\\\" >>x<<"), QStringLiteral("\"q\">x<")},
        {QStringLiteral("a#-0-#b#-O-#c"), QStringLiteral("ab#-O-#c")},
    };
    for (const auto &[damaged, repaired] : repairs)
        EXPECT_EQ(RepairTranslatedMarkup(damaged), repaired) << damaged.toStdString();
}

TEST(LocalTranslation, CharacterForCharacterWithoutTheNetwork)
{
    RecordingLogSink log;
    Translation result = TranslateText(TranslateLocally, "zh-CN", "zh-TW", QStringLiteral("汉语"), 30, 0);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "漢語");
    result = TranslateText(TranslateLocally, "zh-TW", "zh-CN", QStringLiteral("漢語"), 0, 0);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "汉语");

    // The character tables alone: no phrase rewrites.
    EXPECT_EQ(ToTraditional(QStringLiteral("头发干燥")), "頭發幹燥");
    // A counterpart of another UTF-16 length is not taken (U+34C6 maps to U+205E3), nor is a lone
    // surrogate touched; the rest converts and the length stays.
    const QString mixed =
        QStringLiteral("国") + QChar(0x34C6) + QChar(0xDC00) + QStringLiteral("语 ASCII 𠀀");
    const QString converted = ToTraditional(mixed);
    // Equal length means that each character can be compared with the one at the same index.
    EXPECT_EQ(converted.size(), mixed.size());
    EXPECT_EQ(converted,
              QStringLiteral("國") + QChar(0x34C6) + QChar(0xDC00) + QStringLiteral("語 ASCII 𠀀"));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(LocalTranslation, MissingTablesAreAFailureNamingTheFile)
{
    RecordingLogSink log;
    QTemporaryDir empty;
    // An empty folder stands in for missing tables. The setting outlasts the call, so it is put
    // back before any assertion: the fatal one below would leave the test early and later
    // conversions would find no tables.
    SetChineseTableFolder(empty.path());
    const Translation result =
        TranslateText(TranslateLocally, "zh-CN", "zh-TW", QStringLiteral("汉语"), 0, 0);
    SetChineseTableFolder(QString());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "汉语");
    // Exactly one line, so the failure is not reported a second time by a general message; it also
    // guards the index below.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0].text, "错误：简繁转换数据文件缺失：" + empty.path() + "/STCharacters.ocd2");
    EXPECT_EQ(log.lines[0].colour, LogColour::Red);
    EXPECT_EQ(ToTraditional(QStringLiteral("汉语")), "漢語"); // the system's tables again
}

} // namespace
