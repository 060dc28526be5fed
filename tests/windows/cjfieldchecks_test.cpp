// The checks and tidy-ups of the collection-rule editor's option pages, and the code-page choice of the
// rule editors, without widgets.
#include "gui/codepagechoice.h"
#include "windows/rulecj/cjfieldchecks.h"

#include <gtest/gtest.h>

namespace {
// The refusal expected of CheckFileAttributes for a blank inside a line or at either end of it; a
// tab, a vertical tab and U+3000 count as blanks too.
const QString NoBlanks = QStringLiteral("属性名不能有空格");
}

// CheckFileExtensions returns a text and a message. The text is what the field should hold
// afterwards, so it is compared for refused input as well.
TEST(CjFieldChecks, FileExtensions)
{
    // The wording is pinned once here. The cases below compare with the constant itself and would
    // not notice a changed message.
    EXPECT_EQ(FileExtensionFault,
              QStringLiteral("扩展名不能含有 * \" | < > : / \\ ? = [ ]  @ % . ' ` 等符号"));
    // Lines are trimmed and empty ones dropped, so "jpg\n\n  png  \n" becomes "jpg\npng". Blanks
    // alone give an empty text, which is no fault: a rule may have no extension.
    const struct
    {
        const char *text;
        const char *tidied;
        bool fails;
    } cases[] = {
        {"jpg", "jpg", false},
        {".jpg", ".jpg", true},
        {"jpg`", "jpg`", true},
        {"jpg\n\n  png  \n", "jpg\npng", false},
        {"  \n", "", false},
        {"png\nj*g", "png\nj*g", true},
        {"gif\nx?y", "gif\nx?y", true},
        {"a'b", "a'b", true},
        {"rar\n7z\nmp3", "rar\n7z\nmp3", false},
    };
    for (const auto &c : cases) {
        const FieldCheck check = CheckFileExtensions(QString::fromUtf8(c.text));
        EXPECT_EQ(check.text, QString::fromUtf8(c.tidied)) << c.text;
        EXPECT_EQ(check.message, c.fails ? FileExtensionFault : QString()) << c.text;
    }
    // Every character the message names is refused.
    for (const QChar c : QStringLiteral("*\"|<>:/\\?=[]@%.'`"))
        EXPECT_TRUE(CheckFileExtensions(QStringLiteral("jp") + c + u'g').failed()) << int(c.unicode());
}

// Blanks at a line's end are a fault here and are not trimmed off, unlike in the extension and URL
// attribute lists.
TEST(CjFieldChecks, FileAttributes)
{
    // Lines holding nothing but blanks count as empty: " \n " gives the "at least one" message,
    // not NoBlanks.
    const struct
    {
        QString text;
        // Decides only whether an empty list is a fault. A blank within a name is refused with
        // downloading on or off.
        bool downloadOn;
        QString result;
        QString message;
    } cases[] = {
        {QStringLiteral("src "), true, QStringLiteral("src "), NoBlanks},
        {QStringLiteral("src") + QChar(0x3000), true, QStringLiteral("src") + QChar(0x3000), NoBlanks},
        {QStringLiteral("\tsrc"), false, QStringLiteral("\tsrc"), NoBlanks},
        {QStringLiteral("da\vta"), false, QStringLiteral("da\vta"), NoBlanks},
        {QStringLiteral("src\n\nhref\n"), true, QStringLiteral("src\nhref"), QString()},
        // From the last line up: below the faulty line tidied, above it as it was.
        {QStringLiteral("a b\n\nsrc \nhref\n\n"), true, QStringLiteral("a b\n\nsrc \nhref"), NoBlanks},
        {QString(), true, QString(), QStringLiteral("启用下载时，HTMl文件标记属性名需要至少一个")},
        {QStringLiteral(" \n "), true, QString(),
         QStringLiteral("启用下载时，HTMl文件标记属性名需要至少一个")},
        {QString(), false, QString(), QString()},
    };
    for (const auto &c : cases) {
        const FieldCheck check = CheckFileAttributes(c.text, c.downloadOn);
        EXPECT_EQ(check.text, c.result) << qPrintable(c.text);
        EXPECT_EQ(check.message, c.message) << qPrintable(c.text);
    }
}

// The URL attributes have no download switch: at least one name is required whatever else is set,
// and blanks round a name are trimmed without a message.
TEST(CjFieldChecks, UrlAttributesAndTidyLines)
{
    EXPECT_EQ(CheckUrlAttributes(QStringLiteral(" href \r\n\r\n\tsrc\n")).text, QStringLiteral("href\nsrc"));
    EXPECT_FALSE(CheckUrlAttributes(QStringLiteral("href")).failed());
    // A null text and one of blank lines only must end the same way, with the message and an empty
    // text.
    for (const QString &empty : {QString(), QStringLiteral("  \n\n ")}) {
        const FieldCheck check = CheckUrlAttributes(empty);
        EXPECT_EQ(check.message, QStringLiteral("HTMl网址标记属性名需要至少一个"));
        EXPECT_EQ(check.text, QString());
    }
    // A lone carriage return ends a line just as a line feed does, and the result is joined with
    // line feeds.
    EXPECT_EQ(TidyLines(QStringLiteral("\n mailto: \r javascript:\n\n")),
              QStringLiteral("mailto:\njavascript:"));
}

// A counter must fit a signed 64-bit integer: 9223372036854775807 passes and the next number up is
// replaced by "1". Accepted text comes back as typed, with its leading zero or outer blanks,
// because the padding is part of the value.
TEST(CjFieldChecks, CounterTexts)
{
    const struct
    {
        const char *text;
        const char *result;
        bool fails;
    } cases[] = {
        {"01", "01", false},
        {" 12 ", " 12 ", false},
        {"9223372036854775807", "9223372036854775807", false},
        {"9223372036854775808", "1", true},
        {"x", "1", true},
        {"1.5", "1", true},
        {"", "1", true},
    };
    for (const auto &c : cases) {
        const FieldCheck check = CheckCounterText(QString::fromUtf8(c.text));
        EXPECT_EQ(check.text, QString::fromUtf8(c.result)) << c.text;
        EXPECT_EQ(check.message, c.fails ? QStringLiteral("此处必须填写数字") : QString()) << c.text;
    }
}

// Two checks read the same field. CodePageTestMessage answers the test button, CustomCodePageFault
// the leaving of the field. The second asks only for digits, so 12345 may be left although the
// first calls it invalid.
TEST(CjFieldChecks, CustomCodePage)
{
    const QString usable = QStringLiteral("编码(codepage)值可用");
    const QString invalid = QStringLiteral("无效的编码值(codepage)");
    const struct
    {
        const char *typed;
        // No value means that the button has nothing to say, which differs from a message that the
        // number is invalid.
        std::optional<QString> test;
        // Empty when the field may be left. 99999999999 is beyond 32 bits and still counts as a
        // number here.
        QString exitFault;
    } cases[] = {
        {"936", usable, QString()},
        {" 65001 ", usable, QString()},
        {"1252", usable, QString()},
        {"12345", invalid, QString()},
        {"99999999999", invalid, QString()},
        {"0", invalid, QString()},
        {"1", invalid, QString()},
        {"-936", invalid, QString()},
        {"abc", std::nullopt, QStringLiteral("自定义CodePage应填写数字")},
        {"", std::nullopt, QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CodePageTestMessage(QString::fromUtf8(c.typed)), c.test) << c.typed;
        EXPECT_EQ(CustomCodePageFault(QString::fromUtf8(c.typed)), c.exitFault) << c.typed;
    }
}

// The argument adds the detection entry in front and nothing else, hence 82 entries against 81.
TEST(CjFieldChecks, CodePageLists)
{
    const QList<CodePageEntry> withDetection = EditorCodePages(true);
    // A fatal check, since the indexes up to 80 below are valid only with the full list.
    ASSERT_EQ(withDetection.size(), 82);
    EXPECT_EQ(withDetection.first().caption, QStringLiteral("自动识别"));
    EXPECT_EQ(withDetection.first().codePage, 0);
    EXPECT_EQ(withDetection.at(1).caption, QStringLiteral("UTF-8"));
    EXPECT_EQ(withDetection.at(2).codePage, 936);
    EXPECT_EQ(withDetection.at(20).caption, QStringLiteral("朝鲜语 (JOHAB)"));
    EXPECT_EQ(withDetection.at(80).caption, QStringLiteral("UTF-16 (BIG-ENDIAN)"));
    EXPECT_EQ(withDetection.last().caption, QStringLiteral("用户自定义..."));
    EXPECT_EQ(withDetection.last().codePage, CustomCodePage);
    const QList<CodePageEntry> named = EditorCodePages(false);
    ASSERT_EQ(named.size(), 81);
    EXPECT_EQ(named.first().codePage, 65001);
    // The set drops repeated numbers, so a size of 82 proves that a stored number leads back to
    // exactly one entry.
    QSet<int> numbers;
    for (const CodePageEntry &entry : withDetection)
        numbers.insert(entry.codePage);
    EXPECT_EQ(numbers.size(), 82) << "every entry stores its own number";
}

TEST(CjFieldChecks, LoginAddress)
{
    for (const char *refused : {"", "http://", " http:// "})
        EXPECT_FALSE(IsUsableLoginUrl(QString::fromUtf8(refused))) << refused;
    for (const char *usable : {"http://a", "https://", "http://site.example/login"})
        EXPECT_TRUE(IsUsableLoginUrl(QString::fromUtf8(usable))) << usable;

    // Several list addresses, one a line; the suggestion is the first one, trimmed.
    const QString lists = QStringLiteral(" http://a.example/list \r\nhttp://b.example/");
    EXPECT_EQ(SuggestedLoginUrl(QString(), lists), QStringLiteral("http://a.example/list"));
    EXPECT_EQ(SuggestedLoginUrl(QStringLiteral("http://"), lists), QStringLiteral("http://a.example/list"));
    EXPECT_EQ(SuggestedLoginUrl(QStringLiteral("http://x"), lists), QString()) << "8 characters are its own";
    EXPECT_EQ(SuggestedLoginUrl(QString(), QStringLiteral("http://a")), QString()) << "not longer than 8";
    EXPECT_EQ(SuggestedLoginUrl(QString(), QString()), QString());
    // The value tags of the list address are expanded into the first concrete address.
    const QString expanded =
        SuggestedLoginUrl(QString(), QStringLiteral("http://a.example/p<%s=loop,3,9,1,3%>.html"));
    // The loop tag gives way to its first value, 3, so the text between "p" and ".html" becomes
    // "3".
    EXPECT_EQ(expanded, QStringLiteral("http://a.example/p3.html"));
}

TEST(CjFieldChecks, UserAgents)
{
    EXPECT_EQ(
        TidyUserAgents({QStringLiteral(" A/1 "), QString(), QStringLiteral("  "), QStringLiteral("B/2")}),
        (QStringList{QStringLiteral("A/1"), QStringLiteral("B/2")}));
    // The order matters as well as the names: cjoptions_test.cpp takes the last preset as the one
    // its iPad button appends.
    QStringList captions;
    for (const UserAgentPreset &preset : UserAgentPresets())
        captions.append(preset.caption);
    EXPECT_EQ(captions.join(u' '), QStringLiteral("Chrome Firefox Opera Android IPhone WP IPad"));
    EXPECT_EQ(UserAgentPresets().first().agent,
              QStringLiteral("Mozilla/5.0 (Windows NT 5.2) AppleWebKit/534.30 (KHTML, like Gecko) "
                             "Chrome/12.0.742.122 Safari/534.30"));
    // The blank at the end belongs to the preset. TidyUserAgents removes it once the list is
    // tidied.
    EXPECT_EQ(UserAgentPresets().last().agent,
              QStringLiteral("Mozilla/5.0 (iPad; U; CPU OS 4_3_3 like Mac OS X; zh-cn) AppleWebKit/533.17.9 "
                             "(KHTML, like Gecko) Mobile/8J2 "));
}
