/*
 * Pins the conversion of HTML into bracketed forum code by comparing whole outputs. Tables of
 * short inputs cover the ordinary elements, broken markup, tags put together from pieces, and
 * quote and code boxes. Larger inputs of about a megabyte, or nested very deeply, then check that
 * the result keeps to the same rules at size. The last test calls the attribute readers and the
 * tag pair walker directly, which helps to tell a fault in one of them from a fault in the order
 * of the steps.
 */
#include "engine/platform/services.h"
#include "engine/rules/ubb.h"
#include "support/installers.h"

#include <gtest/gtest.h>

namespace {

struct UbbCase
{
    const char *what;
    QString html;
    QString ubb;
};

// Both sides are compared as UTF-8 std::string, which GoogleTest prints as text. The check is not
// fatal, so the remaining cases still run after a mismatch.
void expectConversions(const QList<UbbCase> &cases)
{
    for (const UbbCase &c : cases)
        EXPECT_EQ(HtmlToUbb(c.html).toStdString(), c.ubb.toStdString())
            << c.what << ": " << c.html.toStdString();
}

// Cell codes read columns, rows, width: colspan=2 gives [td=2,1], and a width alone needs both
// spans before it, [td=1,1,50%]. A width of 100% says nothing and is left out. The table's colour
// is its second value, so a table with a colour but no width gets 98% as its first. In images the
// size comes from attributes or style, and an image whose source can't be read vanishes. Elements
// that hold only blanks are dropped, though a blank div still leaves its line break.
TEST(HtmlToUbb, ElementsOfTheForumCode)
{
    expectConversions({
        {"aligned paragraph", "<p align=center>Hi</p>", "\r\n[align=center]Hi[/align]"},
        {"nested bold", "<b>bold <b>inner</b></b>", "[b]bold [b]inner[/b][/b]"},
        {"blank bold", "x<b> </b>y", "xy"},
        {"mail link", "<a href=mailto:x>mail</a>", "[email=x]mail[/email]"},
        {"link with further attributes", "<a href=http://a.com/x target=_blank> go </a>",
         "[url=http://a.com/x]go[/url]"},
        {"nested links", "<a href='a'>x <a href=\"b\">y</a></a>", "[url=a]x [url=b]y[/url][/url]"},
        {"javascript link", "<a href=\"javascript:void(0)\">text</a>", "text"},
        {"javascript link in capitals", "<a href='JavaScript:go()'> text </a>", "text"},
        {"javascript link after blanks", "<a href=' javascript:go()'>text</a>", "text"},
        {"font", "<font color=red face=Arial>t</font>", "[font=Arial][color=red]t[/color][/font]"},
        {"font with size and style", "<font size=3 style='font-style:italic'>t</font>",
         "[size=3][i]t[/i][/size]"},
        {"image with sizes", "<img src='a.jpg' width=100 height=50>", "[img=100,50]a.jpg[/img]"},
        {"image without sizes", "<img src='a.jpg'>", "[img]a.jpg[/img]"},
        {"image sized by style", "<img style='width:20px;height:30px' src=b.png />",
         "[img=20,30]b.png[/img]"},
        {"image with no source", "a<img src=>b", "ab"},
        {"image with an unclosed quote", "a<img src=\"x.jpg>b", "ab"},
        {"table", "<table width=80% bgcolor=#fff><tr><td colspan=2>x</td></tr></table>",
         "[table=80%,#fff][tr][td=2,1]x[/td][/tr][/table]"},
        {"table with background only", "<table bgcolor=red><tr><td>x</td></tr></table>",
         "[table=98%,red][tr][td]x[/td][/tr][/table]"},
        {"table width from a style, percent", "<table style='width:80%'><tr><td>x</td></tr></table>",
         "[table=80%][tr][td]x[/td][/tr][/table]"},
        {"table width from a style, pixels", "<table style='width: 600px'><tr><td>x</td></tr></table>",
         "[table=600][tr][td]x[/td][/tr][/table]"},
        {"coloured row, sized and aligned cells",
         "<table><tr bgcolor='#eee'><td width=50%>a</td><td align=center> b </td><td width=100%>c</td></tr>"
         "</table>",
         "[table][tr=#eee][td=1,1,50%]a[/td][td][align=center]b[/align][/td][td]c[/td][/tr][/table]"},
        {"list", "<ul><li>a</li><li>b</li></ul>", "[list][*]a[*]b[/list]"},
        {"entity inside bold", "<b>x&nbsp;y</b>", "[b]x y[/b]"},
        {"headings, one each", "<h2>A</h2><p>x</p><h2>B</h2>",
         "[size=2]A[/size]\r\n\r\nx\r\n[size=2]B[/size]\r\n"},
        {"line breaks and rules", "a<br>b<BR />c<hr/>d", "a\r\nb\r\nc[hr]d"},
        {"quote box", "<div class='quote'><blockquote>q</blockquote></div>", "[quote]q[/quote]"},
        {"indent", "<blockquote>q</blockquote>", "[indent]q[/indent]"},
        {"named anchor", "<a name=top>T</a>", "T"},
        {"inline pairs", "<strong>s</strong><em>e</em><i>i</i><u>u</u><strike>k</strike>",
         "[b]s[/b][i]e[/i][i]i[/i][u]u[/u][s]k[/s]"},
        {"styled paragraph", "<p style='text-align:center;font-weight:bold'>t</p>",
         "\r\n[align=center][b]t[/b][/align]\r\n"},
        {"aligned div", "<div align=right>t</div>", "[align=right]t[/align]"},
        {"blank div", "x<div> </div>y", "x\r\ny"},
        {"span colour in rgb beyond a byte", "<span style='color:rgb(999999999999,0,0)'>t</span>",
         "[color=#FF0000]t[/color]"},
        {"span colour in rgb", "<span style='color: rgb(18, 52, 86);'>t</span>", "[color=#123456]t[/color]"},
        {"scripts, styles, comments and events",
         "<script>alert(1)</script><style>b{}</style><!-- c --><b onclick=\"evil()\">y</b>", "[b]y[/b]"},
        {"remaining tags", "<section><b>x</b></section><input/>", "[b]x[/b]"},
        {"tag names that only begin alike", "<blink>a</blink><b>b</b><abbr>c</abbr>", "a[b]b[/b]c"},
        {"bold around a quote", "<b>x<blockquote>y</blockquote></b>", "[b]x[indent]y[/indent][/b]"},
        {"a capital dotted I before the tags", "İİ<B>x</B><a HREF=u>l</a>", "İİ[b]x[/b][url=u]l[/url]"},
        {"entities decoded once", "<b>&amp;lt; &amp;amp; &lt;x&gt;</b>", "[b]&lt; &amp; <x>[/b]"},
    });
}

TEST(HtmlToUbb, BrokenAndShortInputEndsWithoutHarm)
{
    // Without any complete tag the input is returned as it stands, entities included. A start tag
    // that lacks its closing tag, or the reverse, is removed and its text kept. In the case with a
    // quote that is never closed, the bold pair is not converted, yet the final removal still ends
    // the tag at the first ">", which leaves "yz".
    expectConversions({
        {"empty", "", ""},
        {"a lone <", "<", "<"},
        {"two characters", "a<", "a<"},
        {"no tag at all", "a &amp; b &nbsp;", "a &amp; b &nbsp;"},
        {"start tag without >", "x<b", "x<b"},
        {"unclosed element", "<b>x", "x"},
        {"more starts than closings", "<b><b>x</b>", "[b]x[/b]"},
        {"closing without start", "x</b>y", "xy"},
        {"quote never closed in a start tag", "<b title=\"x>y</b>z", "yz"},
        {"mismatched quotes", "<font color='red\">t</font><b>u</b>", "t[b]u[/b]"},
    });

    // A megabyte without ">" is given back as it is.
    const QString noEnd = QStringLiteral("<b title='") + QString(1024 * 1024, u'a');
    EXPECT_EQ(HtmlToUbb(noEnd), noEnd);
    // The blanks after "<b" might belong to a tag that is still open. As no ">" follows, "<b"
    // stays as text and only the blanks at the end are trimmed.
    const QString noTagEnd = QStringLiteral("x<b") + QString(1024 * 1024, u' ');
    EXPECT_EQ(HtmlToUbb(noTagEnd), QStringLiteral("x<b"));
}

TEST(HtmlToUbb, NoTagIsLeftThatRemovingOthersPutTogether)
{
    // Tags are removed from the inside out until no "<" with a ">" after it remains. "a<<<i>b>c>d"
    // loses "<i>", then "<b>", then "<c>", and ends as "ad". In the first case taking out "<b>"
    // forms a script tag, which is then removed like any other, while its text stays. A ">" with
    // no "<" before it is plain text, but "< 2 and 3 >" counts as a tag and goes.
    expectConversions({
        {"script assembled from pieces", "<<b>script>alert(1)</<b>script>", "alert(1)"},
        {"script tag split by a tag inside its name", "x<s<i>cript src=//e.test/x.js>y", "xy"},
        {"pieces nested three deep", "a<<<i>b>c>d", "ad"},
        {"a lone > keeps what stands before it", "a > b <c>d", "a > b d"},
        {"comparison signs that enclose no tag", "1 < 2 and 3 > 2", "1  2"},
    });
}

TEST(HtmlToUbb, QuoteAndCodeBoxes)
{
    // A div becomes a box only when its attributes mention quote or code and it holds exactly one
    // blockquote with nothing but blanks around it. If both words occur, code wins. Otherwise the
    // two elements convert separately: the blockquote to an indent, the div to a line break at its
    // end.
    expectConversions({
        {"code box", "<div class='blockcode'><blockquote>int x = 1;</blockquote></div>",
         "[code]int x = 1;[/code]"},
        {"code box with blanks around its quote element",
         "<div class=blockcode>\r\n <blockquote id=code_1>a<br>b</blockquote> </div >",
         "[code]a\r\nb[/code]"},
        {"code box whose attributes also mention quote",
         "<div class='blockcode' id='quote_1'><blockquote>c</blockquote></div>", "[code]c[/code]"},
        {"quote box in capitals", "<DIV CLASS='Quote'><BLOCKQUOTE>q</BLOCKQUOTE></DIV>", "[quote]q[/quote]"},
        {"a box of two quote elements is no box",
         "<div class='quote'><blockquote>a</blockquote><blockquote>b</blockquote></div>",
         "[indent]a[/indent][indent]b[/indent]\r\n"},
        {"a box of nested quote elements is no box",
         "<div class='quote'><blockquote>a<blockquote>b</blockquote></blockquote></div>",
         "[indent]a[indent]b[/indent][/indent]\r\n"},
        {"a box with text after its quote element is no box",
         "<div class='blockcode'><blockquote>a</blockquote>b</div>", "[indent]a[/indent]b\r\n"},
        {"a div that mentions neither", "<div class='note'><blockquote>n</blockquote></div>",
         "[indent]n[/indent]\r\n"},
    });
}

// Shapes of tags that never end, each repeated to a megabyte: every step must pass over them once, so they
// convert as fast as an article does (the benchmark times them), and give what a short text of the same
// shape gives.
TEST(HtmlToUbb, AMegabyteOfUnendedTagsConverts)
{
    // Two outcomes are mixed here. A start tag without ">" stays as text, while one that has its
    // ">" but no closing tag is dropped, except for a cell, which still gives "[td]" without its
    // alignment. In "<h1 <h22 <h333>x " only "<h333>" is a complete tag, so only that part goes.
    struct Shape
    {
        const char *what;
        QString unit;
        QString converted; // what each unit becomes
    } shapes[] = {
        {"every kind of start tag without >", "<b <img src=y <table width=1 <td align=left <h1 x 文字 ",
         "<b <img src=y <table width=1 <td align=left <h1 x 文字 "},
        {"aligned cells without their closing tag", "<td align=left>x ", "[td]x "},
        {"aligned header cells inside aligned cells' tags", "<td align=left <th align=right>x ", "[td]x "},
        {"headings without their closing tag", "<h2>x ", "x "},
        {"headings of ever new levels", "<h1 <h22 <h333>x ", "<h1 <h22 x "},
        {"quote boxes without an end", "<div class=quote><blockquote>x ", "x "},
        {"lists and items without an end", "<ul><li>x ", "x "},
        {"named anchors without an end", "<a name=n>x ", "x "},
        {"rows with a colour and no >", "<tr bgcolor=red ", "<tr bgcolor=red "},
        {"closing cell tags without >", "</td  ", "</td  "},
        {"styles, scripts, selections, objects and comments without an end",
         "<style>s <script>c <noscript>n <select>e <object>o <!-- m>x ", "s c n e o x "},
        {"images whose source has no end", "<img src=\"a src='b ", "<img src=\"a src='b "},
    };
    constexpr qsizetype megabyte = 1024 * 1024;
    for (const Shape &shape : shapes) {
        // Whole units only, so the text falls just short of a megabyte: the six characters of
        // "<h2>x " fit 174762 times and give 1048572.
        const qsizetype units = megabyte / shape.unit.size();
        const QString html = shape.unit.repeated(units);
        // Each unit ends in a blank, and the one at the very end is trimmed by the conversion, so
        // the expectation is trimmed too.
        EXPECT_EQ(HtmlToUbb(html), shape.converted.repeated(units).trimmed()) << shape.what;
    }

    // One start tag of a megabyte: an image whose every "src=" is followed by an unclosed quote.
    const QString image = QStringLiteral("<img") + QStringLiteral(" src=\"a").repeated(megabyte / 7) + u'>';
    EXPECT_EQ(HtmlToUbb(u'x' + image + u'y'), QStringLiteral("xy"));
    // Nested pieces of tags a megabyte deep.
    const QString pieces = QString(megabyte / 2, u'<') + u'x' + QString(megabyte / 2, u'>');
    // The innermost "<x>" goes first, then the bracket pairs around it, 524288 levels in all. The
    // x stood inside a tag and goes with it.
    EXPECT_EQ(HtmlToUbb(u'a' + pieces + u'b'), QStringLiteral("ab"));
}

// One tag of each kind the steps look for, holding many start tags of its own name before its ">", then
// "x", with and without a closing tag of its name after it. Every step reads such a tag's text once (the
// benchmark times them; a step that searched the rest of the tag again from every start tag inside it took
// seconds here). In the expectations "…" stands for all the start tags but the last, as the earlier steps
// leave them: the final tag removal takes only the innermost "<" … ">" span.
TEST(HtmlToUbb, ATagFullOfStartTagsOfItsOwnName)
{
    // The alignment codes need a closing tag of the same name as the start tag: "<th right "
    // closed by "</td>" gives a plain cell, closed by "</th>" an aligned one. Where a td start tag
    // holds a th, the inner alignment is the one used.
    const struct
    {
        const char *start;
        const char *closing;
        QString unclosed;
        QString closed;
        // Needed for the paragraph: the step that puts a line break in front of each "<p" also
        // reaches those inside the tag, so the ones left over no longer match the input.
        const char *leftAs = nullptr; // each start tag but the last, when not as written
    } shapes[] = {
        {"<table width=1 bgcolor=red ", "</table>", "[table=1,red]x", "[table=1,red]x[/table]"},
        {"<tr bgcolor=red ", "</tr>", "[tr=red]x", "[tr=red]x[/tr]"},
        {"<td align=left ", "</td>", "[td]x", "[td][align=left]x[/align][/td]"},
        {"<th right ", "</th>", "[td]x", "[td][align=right]x[/align][/td]"},
        {"<th right ", "</td>", "[td]x", "[td]x[/td]"},
        {"<td align=left <th right ", "</th>", "[td]x", "[td][align=right]x[/align][/td]"},
        {"<h1 ", "</h1>", "…x", "[size=1]x[/size]\r\n"},
        {"<hr ", "</hr>", "[hr]x", "[hr]x"},
        {"<img src=a width=1 height=1 ", "</img>", "[img=1,1]a[/img]x", "[img=1,1]a[/img]x"},
        {"<a name=n ", "</a>", "…x", "x"},
        {"<a href=u ", "</a>", "…x", "[url=u]x[/url]"},
        {"<div class=quote ", "</div>", "…x", "x\r\n"},
        {"<ul ", "</ul>", "…x", "[list]x[/list]"},
        {"<li ", "</li>", "…x", "[*]x"},
        {"<b ", "</b>", "…x", "[b]x[/b]"},
        {"<strike ", "</strike>", "…x", "[s]x[/s]"},
        {"<font color=red face=f size=1 ", "</font>", "…x",
         "[font=f][size=1][color=red]x[/color][/size][/font]"},
        {"<blockquote ", "</blockquote>", "…x", "[indent]x[/indent]"},
        {"<p align=center ", "</p>", "…\r\nx", "\r\n[align=center]x[/align]", "\r\n<p align=center "},
        {"<span style=color:red ", "</span>", "…x", "[color=red]x[/color]"},
        {"<br ", "</br>", "\r\nx", "\r\nx"},
        {"<style ", "</style>", "…x", ""},
        {"<!-- ", "-->", "…x", ""},
    };
    constexpr qsizetype starts = 10000;
    for (const auto &shape : shapes) {
        const QString unit = QString::fromUtf8(shape.start);
        const QString html = unit.repeated(starts) + QStringLiteral(">x");
        // One fewer than in the input, because the last start tag owns the ">" and is removed with
        // it. With 10000 starts, "…" stands for 9999 of them. Expectations without "…" are not
        // changed by the replacement.
        const QString others = (shape.leftAs ? QString::fromUtf8(shape.leftAs) : unit).repeated(starts - 1);
        // The copy is needed because replace() works in place and the shapes are const.
        EXPECT_EQ(HtmlToUbb(html), QString(shape.unclosed).replace(u'…', others)) << shape.start;
        EXPECT_EQ(HtmlToUbb(html + QString::fromUtf8(shape.closing)),
                  QString(shape.closed).replace(u'…', others))
            << shape.start << shape.closing;
    }
}

TEST(HtmlToUbb, DeepNestingKeepsItsTextWithoutDeepCalls)
{
    // Far more levels than a call per level could be sure to have stack for. The walker stops
    // converting after 200 nested levels, which is where the 200 pairs in the expectation come
    // from; raising that limit means changing both.
    constexpr int depth = 100000;
    const QString html =
        QStringLiteral("<b>").repeated(depth) + u'x' + QStringLiteral("</b>").repeated(depth);
    const QString ubb = HtmlToUbb(html);
    // The outer levels convert; deeper ones keep their text and lose their tags.
    EXPECT_EQ(ubb, QStringLiteral("[b]").repeated(200) + u'x' + QStringLiteral("[/b]").repeated(200));

    const QString links =
        QStringLiteral("<a href=u>").repeated(depth) + u'y' + QStringLiteral("</a>").repeated(depth);
    // For links only the survival of the text is checked, not how many levels convert.
    EXPECT_TRUE(HtmlToUbb(links).contains(u'y'));
}

TEST(HtmlToUbb, AnArticle)
{
    int idleCalls = 0;
    ServicesGuard guard;
    // The conversion calls idle while it works. Counting the calls exactly shows when a step stops
    // calling it or starts to call it more often.
    services().idle = [&] { ++idleCalls; };
    // Holds a few traps on purpose. The script contains "<b>" in a string, which must disappear
    // with the script before bold tags are paired. The "&amp;" in the link address has to come out
    // as "&". The second cell row has no attributes and gives plain codes, and the numbered list
    // becomes the same code as a bulleted one.
    const QString html = QStringLiteral(
        "<div class=\"content\" onload=\"go()\">\r\n"
        "<h1>标题</h1>\r\n"
        "<p>第一段，<strong>重点</strong>和<a href=\"http://example.com/a?x=1&amp;y=2\">链接</a>。</p>\r\n"
        "<p style='text-align:right'><img src=\"/img/1.jpg\" width=\"640\" height=\"480\" /></p>\r\n"
        "<table width=\"90%\"><tr><td colspan=\"2\"><font color=\"#ff0000\">红字</font></td></tr>\r\n"
        "<tr><td>甲</td><td><img src='/img/2.png'></td></tr></table>\r\n"
        "<ol><li>一</li><li>二</li></ol>\r\n"
        "<script>var x = '<b>';</script>"
        "</div>");
    // The outer div has lost its double-quoted attributes and ends in a line break, as each paragraph does;
    // a line break goes in front of every paragraph.
    const QString expected =
        QStringLiteral("\r\n[size=1]标题[/size]\r\n\r\n"
                       "\r\n第一段，[b]重点[/b]和[url=http://example.com/a?x=1&y=2]链接[/url]。\r\n\r\n"
                       "\r\n[align=right][img=640,480]/img/1.jpg[/img][/align]\r\n\r\n"
                       "[table=90%][tr][td=2,1][color=#ff0000]红字[/color][/td][/tr]\r\n"
                       "[tr][td]甲[/td][td][img]/img/2.png[/img][/td][/tr][/table]\r\n"
                       "[list][*]一[*]二[/list]\r\n\r\n");
    EXPECT_EQ(HtmlToUbb(html).toStdString(), expected.toStdString());
    EXPECT_EQ(idleCalls, 1 + 1 + 2); // one table and one cell with attributes, two images
}

TEST(UbbHandlers, AttributesAndTagPairs)
{
    // This reader takes the name together with its "=" and ignores case. A quoted value keeps its
    // blanks, an unquoted one ends at the next blank.
    EXPECT_EQ(UbbTagAttr(" face='Times New Roman' size=3", "face="), "Times New Roman");
    EXPECT_EQ(UbbTagAttr(" face=Arial size=3", "SIZE="), "3");
    EXPECT_EQ(UbbTagAttr(" size=3", "color="), QString());
    // Here the name is given without "=", and blanks around the "=" in the tag are allowed.
    EXPECT_EQ(UbbAttrValue(" href = \"a b\" x=1", "href"), "a b");
    // The name may also be the tail of a longer one, so "data-href" answers to "href".
    EXPECT_EQ(UbbAttrValue(" data-href=z", "href"), "z");
    // Columns come first, and a missing colspan counts as 1.
    EXPECT_EQ(UbbCellAttrs(" rowspan='3'"), "[td=1,3]");
    // A width of 0 and a span of 1 add nothing, so the short form is used.
    EXPECT_EQ(UbbCellAttrs(" width=0 colspan=1"), "[td]");
    // The colour is passed on as written, unlike a span's, which is turned into hex.
    EXPECT_EQ(UbbTableAttrs(" style='background-color:rgb(1,2,3)'"), "[table=98%,rgb(1,2,3)]");
    EXPECT_EQ(UbbImageTag("<img alt=x>"), QString());

    // The walker on its own: other tags that begin alike are passed over, attributes with ">" in quotes
    // stay inside their tag.
    EXPECT_EQ(ConvertTagPairs("b", "<br><b title='a>b'>x</b>", UbbHandler::Simple, "b"), "<br>[b]x[/b]");
    // The name matches in any mix of cases. No code name is given, because this handler derives
    // its codes from the attributes: bold in the style yields "[b]".
    EXPECT_EQ(ConvertTagPairs("SPAN", "<Span style='font-weight:bold'>x</sPan>", UbbHandler::Align),
              "[b]x[/b]");
}

} // namespace
