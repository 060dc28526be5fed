/*
 * Checks the conversion of text to and from URL escapes, HTML character references, Unicode
 * escapes and Base64. The conversion tests build a table whose rows pair the result of a call with
 * the text it must give, and a shared helper compares them. The calls run while the table is being
 * built, before the first comparison. Code pages are passed by number: 65001 is UTF-8, 936 is
 * simplified Chinese.
 */
#include "engine/text/encoding.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// One call and the text it must give.
struct Case
{
    QString result;
    QString expected;
};

// N is deduced from the array, so rows can be added without a count to update. A mismatch does not
// stop the loop, and the reported index starts at 0.
template <size_t N> void expectAll(const Case (&cases)[N])
{
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(cases[i].result, cases[i].expected) << "case " << i;
}

QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}
} // namespace

TEST(Encoding, PercentEncodingInACodePage)
{
    // Form encoding turns a space into + and escapes the slash, while path encoding writes %20 and
    // leaves / ? = & alone. A whole URL gets its path in UTF-8 and only its query in the given
    // code page. In a query, &amp; counts as a separator, an empty piece is dropped, and a piece
    // without a name is escaped whole, so =x becomes %3dx. Escapes already present are not encoded
    // twice.
    const Case cases[] = {
        {UrlEncodeForm(QStringLiteral("a b&c"), 65001), QStringLiteral("a+b%26c")},
        {UrlEncodeForm(u16(u"中"), 936), QStringLiteral("%d6%d0")},
        {UrlEncodeForm(u16(u"中"), 0), QStringLiteral("%e4%b8%ad")},
        {UrlEncodeForm(u16(u"a\u00A0b"), 936), QStringLiteral("a+b")},
        {UrlEncodeForm(QStringLiteral("!$'()*-.@_~/"), 65001), QStringLiteral("!$'()*-.@_%7e%2f")},
        {UrlEncodePath(QStringLiteral("a b/c"), 0), QStringLiteral("a%20b/c")},
        {UrlEncodePath(QStringLiteral("\"`#%*+<>[\\]^{|}\x7f?=&"), 0),
         QStringLiteral("%22%60%23%25%2a%2b%3c%3e%5b%5c%5d%5e%7b%7c%7d%7f?=&")},
        {UrlEncodePath(u16(u"中"), 936), QStringLiteral("%d6%d0")},
        {UrlEncodeUtf8(u16(u"中 a~")), QStringLiteral("%e4%b8%ad%20a~")},
        {EncodeQueryForCodePage(u16(u"a=中&b=%41"), 65001), QStringLiteral("a=%e4%b8%ad&b=%41")},
        {EncodeQueryForCodePage(QStringLiteral("x=1&flag&y=2"), 65001), QStringLiteral("x=1&flag&y=2")},
        {EncodeQueryForCodePage(u16(u"a=1&amp;b=中 文&&=x"), 936),
         QStringLiteral("a=1&b=%d6%d0+%ce%c4&%3dx")},
        // 1252 cannot carry Chinese: the value falls back to UTF-8.
        {EncodeQueryForCodePage(u16(u"q=中"), 1252), QStringLiteral("q=%e4%b8%ad")},
        {EncodeUrlForCodePage(u16(u"http://h/a b/中.html?k=中"), 936),
         QStringLiteral("http://h/a%20b/%e4%b8%ad.html?k=%d6%d0")},
        {EncodeUrlForCodePage(QStringLiteral("http://h/a%20b/?k=%41"), 936),
         QStringLiteral("http://h/a%20b/?k=%41")},
        {EncodeUrlForCodePage(QStringLiteral("  "), 936), QString()},
    };
    expectAll(cases);
}

TEST(Encoding, PercentDecoding)
{
    // Malformed escapes such as %zz stay as they are, and so do characters that are already
    // decoded. In the file name row, the UTF-8 bytes E5 9B BE E7 89 87 had been read in pairs as
    // three characters; read again as UTF-8 they give two.
    const Case cases[] = {
        {UrlDecodeText(QStringLiteral("%E4%B8%AD+a"), 65001), u16(u"中 a")},
        {UrlDecodeText(QStringLiteral("%D6%D0"), 936), u16(u"中")},
        {UrlDecodeText(u16(u"中文%20a"), 65001), u16(u"中文 a")},
        {UrlDecodeText(u16(u"中文%20a"), 936), u16(u"中文 a")},
        {UrlDecodeText(QStringLiteral("plain"), 936), QStringLiteral("plain")},
        {UrlDecodeText(QString(), 936), QString()},
        // Not UTF-8: read in the ANSI code page instead; not readable there either: the byte characters.
        {UrlDecodeText(QStringLiteral("%D6%D0"), 65001), u16(u"中")},
        {UrlDecodeText(QStringLiteral("x%81"), 65001), u16(u"x\u0081")},
        {UrlDecodeText(QStringLiteral("%zz%4"), 65001), QStringLiteral("%zz%4")},
        // A UTF-8 file name that arrived as raw bytes read in the ANSI code page is read again.
        {UrlDecodeCodePage(u16(u"鍥剧墖"), 65001), u16(u"图片")},
        {UrlDecodeCodePage(QStringLiteral("a%20b"), 65001), QStringLiteral("a b")},
        {UrlDecodeCodePage(u16(u"é"), 65001), u16(u"é")},
    };
    expectAll(cases);
}

TEST(Encoding, CharacterReferencesAndEscapes)
{
    const Case cases[] = {
        {DecodeHtmlEntities(u16(u"&#x4E2D;&#20013;&lt;&nbsp;")), u16(u"中中< ")},
        {DecodeHtmlEntities(QStringLiteral("&amp;lt; &amp;amp; &copy;&Copy;&eacute;&Eacute;&euro;")),
         u16(u"< &amp; ©&Copy;éÉ€")},
        {DecodeHtmlEntities(QStringLiteral("&#128512;&#xD83D;&#xDE00;")), u16(u"😀😀")},
        {DecodeHtmlEntities(QStringLiteral("&#xD83D;x&#xDE00;&#0;&#55296;")),
         u16(u"\uFFFDx\uFFFD\uFFFD\uFFFD")},
        {DecodeHtmlEntities(QStringLiteral("&#x41;&#x1;&#x12345;&#1234567;&#;&# 65;&#65")),
         QStringLiteral("A&#x1;&#x12345;&#1234567;&#;&# 65;&#65")},
        {DecodeHtmlEntities(QStringLiteral("&#x26;#65;")), QStringLiteral("A")},
        {FixAmpEntity(QStringLiteral("&#65;&quot;&QUOT;")), QStringLiteral("&#65;\"&QUOT;")},
        {DecodeUnicodeEscapes(QStringLiteral("\\u4e2D\\u00411\\ud83d\\ude00\\uDE00\\u12\\U0041")),
         u16(u"中A1😀\uFFFD\\u12\\U0041")},
        {DecodePercentU(QStringLiteral("%u4E2D%U6587&amp;")), u16(u"中文&")},
        {DecodePercentU(QStringLiteral("  ")), QStringLiteral("  ")},
    };
    expectAll(cases);
}

TEST(Encoding, Base64OfUtf8InLinesOf76)
{
    // 150 bytes make 50 groups of three and so 200 characters without padding: 76 + 76 + 48. Three
    // pieces also mean that no line break follows the last line.
    const QString text(150, u'x');
    const QString encoded = Base64EncodeUtf8(text);
    const QStringList lines = encoded.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 76);
    EXPECT_EQ(lines[2].size(), 48);
    EXPECT_EQ(Base64DecodeUtf8(encoded), text);
    EXPECT_EQ(Base64EncodeUtf8(u16(u"中")), QStringLiteral("5Lit"));
    // The break falls inside a group of four characters, so it has to be skipped before the groups
    // are decoded.
    EXPECT_EQ(Base64DecodeUtf8(QStringLiteral("5L\r\nit")), u16(u"中"));
    EXPECT_EQ(Base64EncodeUtf8(QString()), QString());
}
