// The updater's own text, address, regular-expression and XML routines, and its command line.
#include "engine/net/contenttypes.h"
#include "updater/commandline.h"
#include "updater/regexroutines.h"
#include "updater/textroutines.h"
#include "updater/urlroutines.h"
#include "updater/xmlnodes.h"

#include <gtest/gtest.h>

using namespace ovrs;

// The search goes on behind each match and does not look again at what it put in: "aaa" with "aa"
// to "b" gives "b" and then the single "a" left over.
TEST(UpdaterText, FastReplaceAllReplacesWithoutOverlapping)
{
    struct Case
    {
        QString text, search, replacement, expected;
    };
    const Case cases[] = {
        {"aaaa", "aa", "b", "bb"},
        {"aaaa", "aa", "", ""},
        {"aaa", "aa", "b", "ba"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"}, // an empty search text finds nothing (and never loops)
        {"", "a", "b", ""},
        {"a.b.c", ".", "--", "a--b--c"},
        {"ABab", "ab", "x", "ABx"}, // exact case
        {"中文中文", "文", "字", "中字中字"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FastReplaceAll(c.text, c.search, c.replacement), c.expected) << qPrintable(c.text);
        // QString::replace treats an empty search text as a match around each character, so that
        // case cannot be compared with it.
        if (!c.search.isEmpty()) {
            EXPECT_EQ(FastReplaceAll(c.text, c.search, c.replacement),
                      QString(c.text).replace(c.search, c.replacement))
                << "as QString::replace: " << qPrintable(c.text);
        }
    }
    // The byte version must work by length, not up to the first NUL; hence the explicit sizes.
    EXPECT_EQ(FastReplaceAll(QByteArray("x\0y\0", 4), QByteArray(1, '\0'), QByteArray()), QByteArray("xy"));
}

TEST(UpdaterText, PosSplitCleanAndUnescape)
{
    // Positions count from 1 and 0 means not found: "main" starts at index 4, so the answer is 5.
    // The last argument asks for exact case.
    EXPECT_EQ(PosText(QStringLiteral("Main"), QStringLiteral("the main list"), false), 5);
    EXPECT_EQ(PosText(QStringLiteral("Main"), QStringLiteral("the main list"), true), 0);
    // An empty search text counts as not found, not as a match at the start.
    EXPECT_EQ(PosText(QString(), QStringLiteral("abc"), false), 0);
    EXPECT_EQ(PosText(QByteArray("LIST"), QByteArray("the main list"), false), 10);

    QStringList pieces;
    // Empty pieces are dropped, both between two separators and after the last one.
    SplitByText(QStringLiteral("a,,b,c,"), QStringLiteral(","), pieces);
    EXPECT_EQ(pieces, (QStringList{"a", "b", "c"}));
    pieces.clear();
    SplitByText(QStringLiteral("a,b"), QString(), pieces); // no endless loop: one piece
    EXPECT_EQ(pieces, QStringList{"a,b"});

    // The literal is split because "\xA0c" would be read as one longer escape. Six bytes become
    // four: the NUL goes, and C2 A0, the UTF-8 form of a no-break space, becomes one blank.
    EXPECT_EQ(CleanText(QByteArray("a\0b\xC2\xA0"
                                   "c",
                                   6)),
              QByteArray("ab c"));
    // In UTF-16 the no-break space is the single unit 0xA0, so the text version needs a rule of
    // its own.
    EXPECT_EQ(CleanText(QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0xA0) + u'c'),
              QStringLiteral("ab c"));

    // Unescaped once by the parser, once more here: an escaped ampersand followed by lt; is a "<".
    EXPECT_EQ(UnescapeXml(QStringLiteral("&amp;lt;b&amp;gt; &quot;x&quot; &apos;y&apos; &amp;amp;")),
              QStringLiteral("<b> \"x\" 'y' &amp;"));
}

TEST(UpdaterUrls, FileNamesFromAddressesAndHeaders)
{
    EXPECT_EQ(FileNameFromUrl(QStringLiteral("https://h/files/")), QString());
    // The query is cut off before the last slash is looked for; otherwise "/z" would give the name
    // "z".
    EXPECT_EQ(FileNameFromUrl(QStringLiteral("https://h/files/setup.rar?x=1&y=/z")),
              QStringLiteral("setup.rar"));
    // Without a slash there is no path to take a name from, even if the text looks like a file
    // name.
    EXPECT_EQ(FileNameFromUrl(QStringLiteral("setup.rar")), QString());
    EXPECT_EQ(FileNameFromUrl(QStringLiteral("  ")), QString());
    EXPECT_EQ(FileNameFromUrl(QStringLiteral("https://h/a%20b.zip")),
              QStringLiteral("a%20b.zip")); // not decoded

    EXPECT_EQ(FileNameFromDisposition(QStringLiteral("HTTP/1.1 200 OK\r\nContent-Disposition: attachment; "
                                                     "FileName=\"Setup.RAR\"\r\n")),
              QStringLiteral("setup.rar"));
    // Single quotes and the closing semicolon are removed as well, and the name is again put in
    // lower case.
    EXPECT_EQ(FileNameFromDisposition(QStringLiteral("Content-Disposition: inline; filename='Notes.TXT';")),
              QStringLiteral("notes.txt"));
    EXPECT_EQ(FileNameFromDisposition(QStringLiteral("Content-Type: text/plain\r\n")), QString());

    struct Case
    {
        QString headers, extension;
    };
    // The header name and the type match in any case, and parameters after the semicolon are
    // ignored. An unknown type and a missing header both give an empty extension.
    const Case types[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: image/jpeg; charset=binary\r\n", ".jpg"},
        {"content-type:   Image/JPEG\r\n", ".jpg"},
        {"Content-Type: application/rtf\r\n", ".rtf"},
        {"Content-Type: application/x-texinfo\r\n", ".texi"},
        {"Content-Type: application/x-netcdf\r\n", ".cdf"},
        {"Content-Type: x-world/x-vrml\r\n", ".vrml"},
        {"Content-Type: application/x-unknown\r\n", ""},
        {"Content-Length: 3\r\n", ""},
    };
    for (const Case &c : types)
        EXPECT_EQ(ExtFromContentType(c.headers), c.extension) << qPrintable(c.headers);

    // The updater's table lacks the one row the main program added later.
    EXPECT_EQ(ContentTypeCount(ContentTypeTable::Updater), 125);
    // The same type goes through both lookups: the updater's gives nothing, the general one gives
    // ".docx".
    EXPECT_EQ(ExtFromContentType(QStringLiteral("Content-Type: application/vnd.openxmlformats\r\n")),
              QString());
    EXPECT_EQ(ExtensionOfContentType(QStringLiteral("application/vnd.openxmlformats")),
              QStringLiteral(".docx"));
}

// Path and query values are handled separately, because they use different character sets and each
// part may or may not be encoded already.
TEST(UpdaterUrls, EncodeUrlEncodesWhatIsNotEncodedYet)
{
    struct Case
    {
        QString url, expected;
    };
    // In the query, empty items vanish ("a=1&&b" becomes "a=1&b"), an item without "=" stays as it
    // is, and blanks around an item are trimmed while those inside a value become %20. A part that
    // decodes to something else is kept, so encoding twice does not turn %20 into %2520.
    const Case cases[] = {
        // The path from its UTF-8 bytes, a query value from its GBK bytes, upper-case hexadecimal.
        {"https://h/更新/a b.rar?名=值", "https://h/%E6%9B%B4%E6%96%B0/a%20b.rar?%C3%FB=%D6%B5"},
        {"https://h/a%20b.rar", "https://h/a%20b.rar"}, // encoded already: kept
        {"https://h/a+b.rar", "https://h/a+b.rar"},     // "+" decodes to a blank: taken as encoded
        {"https://h/x?a=1&&b=%20&c", "https://h/x?a=1&b=%20&c"},
        {"https://h/x?", "https://h/x?"},
        {"https://h/x?a=b c", "https://h/x?a=b%20c"},
        {"https://h/x? y ", "https://h/x?y"},
        {"https://h/50%", "https://h/50%25"}, // an invalid escape is no escape
    };
    for (const Case &c : cases)
        EXPECT_EQ(EncodeUrl(c.url), c.expected) << qPrintable(c.url);

    // Slash, colon, question mark and equals sign pass unchanged, but "&" becomes %26. Run over a
    // whole query, this would destroy the separators between its items.
    EXPECT_EQ(PercentEncode(QByteArray("a/b:c?d e=f&g#!$'()*,-.@_~")),
              QStringLiteral("a/b:c?d%20e=f%26g#!$'()*,-.@_%7E"));
}

TEST(UpdaterUrls, RootFolderAndTidying)
{
    EXPECT_EQ(UrlRoot(QStringLiteral("https://h:8443/update/list.xml?x=1")),
              QStringLiteral("https://h:8443"));
    // Without a scheme the first piece is taken as the host and http is assumed.
    EXPECT_EQ(UrlRoot(QStringLiteral("host1/x/y")), QStringLiteral("http://host1"));
    EXPECT_EQ(UrlDir(QStringLiteral("https://h/x/y.html?p=1")), QStringLiteral("https://h/x/"));
    // A local path with backslashes has no folder in the sense of an address, so only the assumed
    // scheme is left.
    EXPECT_EQ(UrlDir(QStringLiteral("C:\\pages\\list.html")), QStringLiteral("http://"));

    // An escaped slash becomes a plain one and backslashes turn into slashes, but only before the
    // question mark: the "\2" in the query is data and stays. The entity for "&" is recognised in
    // any case.
    EXPECT_EQ(NormalizeUrl(QStringLiteral("https:\\/\\/h\\a\\b?x=1&AMP;y=\\2")),
              QStringLiteral("https://h/a/b?x=1&y=\\2"));
    EXPECT_EQ(NormalizeUrl(QStringLiteral(" https://h/ ")), QStringLiteral(" https://h/ ")); // not trimmed
    // The whole prefix goes, including the slash after the host.
    EXPECT_EQ(NormalizeUrl(QStringLiteral("file://localhost/etc/x")), QStringLiteral("etc/x"));
}

TEST(UpdaterRegex, ReplaceFirstGroupAndAnchoring)
{
    // The fourth argument decides whether "$" refers to groups. Here it is false, so "$0\" is
    // inserted literally; the fifth, true, replaces each match instead of only the first.
    EXPECT_EQ(
        RegexReplace(QStringLiteral("a1b22"), QStringLiteral("\\d+"), QStringLiteral("$0\\"), false, true),
        QStringLiteral("a$0\\b$0\\"));
    EXPECT_EQ(
        RegexReplace(QStringLiteral("a1b22"), QStringLiteral("(\\d+)"), QStringLiteral("<$1>"), true, false),
        QStringLiteral("a<1>b22"));
    // "${1}" is the group, while a "$" with nothing after it stands for itself.
    EXPECT_EQ(RegexReplace(QStringLiteral("ab"), QStringLiteral("(b)"), QStringLiteral("${1}$"), true, true),
              QStringLiteral("ab$"));
    EXPECT_EQ(RegexReplace(QStringLiteral("ABC"), QStringLiteral("b"), QStringLiteral("x"), false, true),
              QStringLiteral("AxC")); // case is ignored
    EXPECT_EQ(RegexReplace(QString(), QStringLiteral("b"), QStringLiteral("x"), false, true), QString());
    // A pattern that does not compile gives an empty result, not the unchanged text, so callers
    // cannot take the result for "nothing replaced".
    EXPECT_EQ(RegexReplace(QStringLiteral("abc"), QStringLiteral("("), QStringLiteral("x"), false, true),
              QString());

    EXPECT_EQ(RegexFirstGroup(QStringLiteral("v=(\\d+)"), QStringLiteral("V=12;"), false),
              QStringLiteral("12"));
    // The pattern must have exactly one group: two groups, or none as in the next line, give
    // nothing even though the text matches.
    EXPECT_EQ(RegexFirstGroup(QStringLiteral("(a)(b)"), QStringLiteral("ab"), false), QString());
    EXPECT_EQ(RegexFirstGroup(QStringLiteral("a"), QStringLiteral("a"), false), QString());

    // Anchors are added at each end separately. A group or character class at the start gets "^"
    // and a group or repetition at the end gets "$", while an end that is a literal, such as "x"
    // or the escaped dot, gets none.
    EXPECT_EQ(AnchorPattern(QStringLiteral("(.*)")), QStringLiteral("^(.*)$"));
    EXPECT_EQ(AnchorPattern(QStringLiteral("x\\s+")), QStringLiteral("x\\s+$"));
    EXPECT_EQ(AnchorPattern(QStringLiteral("x\\.")), QStringLiteral("x\\."));
    EXPECT_EQ(AnchorPattern(QStringLiteral("[\\s]x")), QStringLiteral("^[\\s]x"));
    // With the last argument true the match must cover the text from end to end. This pattern
    // spans three of the four characters and fails; with one more dot it spans all four.
    EXPECT_EQ(RegexFirstGroup(QStringLiteral(".(b)."), QStringLiteral("abcd"), true), QString());
    EXPECT_EQ(RegexFirstGroup(QStringLiteral(".(b).."), QStringLiteral("abcd"), true), QStringLiteral("b"));

    EXPECT_TRUE(RegexIsMatch(QStringLiteral("^HTTPS://"), QStringLiteral("https://h")));
    // An empty pattern would match anywhere as a regular expression, but here it counts as no
    // match.
    EXPECT_FALSE(RegexIsMatch(QString(), QStringLiteral("x")));
}

TEST(UpdaterXml, ParsesWithoutLoadingAnythingBeyondTheText)
{
    // The parser turns "&amp;lt;" into "&lt;", and NodeText unescapes once more, which gives the
    // "<" expected below.
    const std::optional<XmlNode> root =
        ParseXmlDocument(QStringLiteral("<?xml version=\"1.0\"?><main><v ver=\"3\"><title>A &amp;lt; "
                                        "B</title><x/><title>2</title></v></main>"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, QStringLiteral("main"));
    ASSERT_EQ(root->children.size(), 1);
    const XmlNode &entry = root->children.first();
    EXPECT_EQ(entry.attribute(QStringLiteral("ver")), QStringLiteral("3"));
    EXPECT_TRUE(HasChildNode(entry, QStringLiteral("x")));
    // Element names are compared with exact case, as XML requires.
    EXPECT_FALSE(HasChildNode(entry, QStringLiteral("X")));
    EXPECT_EQ(NodeText(*entry.child(QStringLiteral("title"))), QStringLiteral("A < B")); // the first title

    // A hundred nested elements, correctly closed, so only the depth can be the reason to refuse
    // them.
    QString deep = QStringLiteral("<?xml version=\"1.0\"?>");
    for (int i = 0; i < 100; ++i)
        deep += QStringLiteral("<a>");
    for (int i = 0; i < 100; ++i)
        deep += QStringLiteral("</a>");
    // The document types are refused whether they define an entity inside or point to an outside
    // file. The undeclared entity and the unclosed element are plain errors in the XML.
    const QString refused[] = {
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE main [<!ENTITY x \"boom\">]><main>&x;</main>"),
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE main SYSTEM \"file:///etc/passwd\"><main/>"),
        QStringLiteral("<?xml version=\"1.0\"?><main>&undeclared;</main>"),
        QStringLiteral("<?xml version=\"1.0\"?><main><a></main>"),
        deep,
    };
    for (const QString &text : refused) {
        QString error;
        EXPECT_FALSE(ParseXmlDocument(text, &error)) << qPrintable(text.left(80));
        // A refusal must come with a reason, not only with an empty result.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(UpdaterCommandLine, ItemsGiveTheModeAndTheMainProgram)
{
    const QString self = QStringLiteral("/opt/ov/ovrs");
    // One item that holds several quoted pieces. Only the first is the program's path; its blank
    // and comma must survive, and the doubled quotes further on must not upset the reading.
    const QString quotedPath = QStringLiteral("\"/opt/my ov, 2/OV3base\" \"/x\" \"say \"\"hi\"\"\"");
    struct Case
    {
        const char *name;
        QStringList items;
        int mode;
        qint64 pid;
        QString path, word, restartArgs;
    };
    // With fewer than five items everything is ignored and mode 3 applies. Exactly six items fill
    // the restart arguments with a blank and the extra, so an empty extra gives " " and differs
    // from none at all; with seven they stay empty. Process ids 1 and -1 become 0, meaning no
    // process, while a mode outside the usual ones is passed on unchanged.
    const Case cases[] = {
        {"only the updater's own path", {self}, 3, 0, "", "", ""},
        {"four items", {self, "1", "77", quotedPath}, 3, 0, "", "", ""},
        {"five items",
         {self, "1", "1234", quotedPath, "ov3base"},
         1,
         1234,
         "/opt/my ov, 2/OV3base",
         "ov3base",
         ""},
        {"six items, an empty extra",
         {self, "1", "1234", quotedPath, "ov3base", ""},
         1,
         1234,
         "/opt/my ov, 2/OV3base",
         "ov3base",
         " "},
        {"six items, /auto",
         {self, "0", "1234", quotedPath, "ov3base", "/auto"},
         0,
         1234,
         "/opt/my ov, 2/OV3base",
         "ov3base",
         " /auto"},
        {"a quoted extra",
         {self, "2", "1234", "/x/OV3base", "ov3base", "\"/auto\""},
         2,
         1234,
         "/x/OV3base",
         "ov3base",
         " /auto"},
        {"seven items",
         {self, "2", "1234", quotedPath, "ov3base", "/auto", "more"},
         2,
         1234,
         "/opt/my ov, 2/OV3base",
         "ov3base",
         ""},
        {"process id -1",
         {self, "0", "-1", quotedPath, "ov3base", ""},
         0,
         0,
         "/opt/my ov, 2/OV3base",
         "ov3base",
         " "},
        {"process id 1",
         {self, "0", "1", quotedPath, "ov3base", ""},
         0,
         0,
         "/opt/my ov, 2/OV3base",
         "ov3base",
         " "},
        {"mode 7",
         {self, "7", "1234", quotedPath, "ov3base", ""},
         7,
         1234,
         "/opt/my ov, 2/OV3base",
         "ov3base",
         " "},
    };
    for (const Case &c : cases) {
        QString error;
        const std::optional<UpdaterContext> context = ReadCommandLine(c.items, &error);
        // Stops here on failure, since the checks below read through the optional.
        ASSERT_TRUE(context) << c.name;
        EXPECT_EQ(context->UpdaterMode, c.mode) << c.name;
        EXPECT_EQ(context->MainProcessId, c.pid) << c.name;
        EXPECT_EQ(context->MainProgramPath, c.path) << c.name;
        EXPECT_EQ(context->ProductType, c.word) << c.name;
        EXPECT_EQ(context->RestartArgs, c.restartArgs) << c.name;
    }

    // The leading blank of " /auto" is not part of the argument. In the next check the lone blank
    // must give an empty list, not one empty argument.
    EXPECT_EQ(RestartArguments(*ReadCommandLine({self, "0", "5", quotedPath, "ov3base", "/auto"}, nullptr)),
              QStringList{"/auto"});
    EXPECT_EQ(RestartArguments(*ReadCommandLine({self, "0", "5", quotedPath, "ov3base", ""}, nullptr)),
              QStringList());

    // A mode and a process id that are not numbers, and a mode too large for a 32-bit int, whose
    // maximum is 2147483647. These are refused instead of falling back to a default.
    for (const QStringList &items : {QStringList{self, "x1", "5", quotedPath, "ov3base"},
                                     QStringList{self, "1", "12ab", quotedPath, "ov3base"},
                                     QStringList{self, "99999999999", "5", quotedPath, "ov3base"}}) {
        QString error;
        EXPECT_FALSE(ReadCommandLine(items, &error)) << qPrintable(items.join(u' '));
        // The message has to quote the mode or the process id as it was given.
        EXPECT_TRUE(error.contains(items.at(1)) || error.contains(items.at(2))) << qPrintable(error);
    }
}
