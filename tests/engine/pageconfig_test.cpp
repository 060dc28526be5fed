/*
 * Checks how page rules are converted from the older column format, read from JSON with defaults
 * for bad input, and written back. The legacy tests fill a LegacyColumns, pass it to ConvertLegacy
 * and inspect the parsed result, including key order. The document tests feed damaged or hand-made
 * JSON to the readers, round-trip pages and list pages through the writers, and check name rules
 * and the editor's save helpers.
 */
#include "engine/rules/pageconfig.h"

#include <gtest/gtest.h>

using namespace PageConfig;

namespace {

// Returns the keys in the order the document holds them. The tests compare this list exactly, so a
// changed key order fails just as a missing key does.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys << JsonText::fromKey(key);
    return keys;
}

// A parse failure is recorded along with the text, but does not stop the test, since a function
// that returns a value cannot use ASSERT.
Json parsed(const QString &text)
{
    Json document;
    EXPECT_TRUE(JsonText::parseObject(text, &document)) << text.toStdString();
    return document;
}

// Returns a copy, so callers may pass a temporary document and keep the item after it is gone.
Json itemOf(const Json &document, const char *page, const char *item)
{
    return document.at(page).at("items").at(item);
}

} // namespace

TEST(PageConfigLegacy, OlderTwoPageRuleConverts)
{
    LegacyColumns columns;
    // The blank line is dropped and the spaces around the second name are trimmed, which leaves
    // two pages.
    columns.pagesname = QStringLiteral("第一页\r\n\r\n 第二页 \r\n");
    columns.pagesitem = QStringLiteral(
        "<@第一页@>\r\n标题\r\n正文\r\n列表标题\r\n<@/第一页@><@第二页@>\r\n作者\r\n<@/第二页@>");
    columns.pagesrule = QStringLiteral("<@第一页@><a href=\"<%next%>\"><@/第一页@>");
    columns.pagesurl = QStringLiteral("<@第一页@> <%next%>?t=<[标题]> <@/第一页@>");
    // 来源 stands in this list but in no page's block, so the converter has to find it a place
    // itself.
    columns.userparaname = QStringLiteral("来源\r\n标题\r\n正文\r\n");
    // The blocks stand in a different order from the names above: each is found by its tag, not by
    // its position.
    columns.userpararule = QStringLiteral("<@正文@>  <div><%content%></div>  <@/正文@><@来源@>src<@/来源@>");
    // Counting from 0, the fields of 正文 are isglobal, isdown, isurl, zlgroup, isfake, extname,
    // issp, istotrim, isnonull, isdecode, splitcode, noreferer, cutlen, istopy, charcase and
    // hzlgroup. So field 2, "True", sets isurl, field 10 gives splitcode without its quotes, and
    // field 12 gives the cutlen of 200.
    columns.userparaflag =
        QStringLiteral("<@正文@>1,0,True,清理,1,jpg,0,1,1,1,\"|\",1,200,0,2,后整理<@/正文@>"
                       "<@来源@>1,1,1<@/来源@>");
    // Naming the second page here is what sets its isspparent; the first page gets false.
    columns.spfrompage = QStringLiteral("第二页");

    const Json document = parsed(ConvertLegacy(columns, true));
    EXPECT_EQ(keysOf(document), (QStringList{QStringLiteral("第一页"), QStringLiteral("第二页")}));
    const Json &first = document.at("第一页");
    EXPECT_EQ(keysOf(first), (QStringList{"rule", "urlrule", "isspparent", "items"}));
    EXPECT_EQ(first.at("rule"), "<a href=\"<%next%>\">");
    // The outer spaces are gone and the reference to 标题 now names the list page's value, 列表标题.
    EXPECT_EQ(first.at("urlrule"), "<%next%>?t=<[列表标题]>");
    EXPECT_EQ(first.at("isspparent"), false);
    EXPECT_EQ(document.at("第二页").at("isspparent"), true);
    // The item no page claims comes first on the first page; a reserved name gets "_".
    EXPECT_EQ(keysOf(first.at("items")), (QStringList{QStringLiteral("来源"), QStringLiteral("标题"),
                                                      QStringLiteral("正文"), QStringLiteral("_列表标题")}));
    EXPECT_EQ(keysOf(document.at("第二页").at("items")), QStringList{QStringLiteral("作者")});

    const Json title = itemOf(document, "第一页", "标题");
    // The converter writes 34 keys, with isreviseurl in fifth place. WritePages uses another order
    // and adds "value", so the two lists are not interchangeable.
    EXPECT_EQ(keysOf(title),
              (QStringList{"mod",        "rule",      "rulefix",   "ruleregex", "isreviseurl", "zlgroup",
                           "hzlgroup",   "isglobal",  "isfake",    "istrans",   "issp",        "istotrim",
                           "isnonull",   "isdecode",  "charcase",  "istopy",    "isdown",      "isurl",
                           "extname",    "splitcode", "noreferer", "cutlen",    "isws",        "wsslen",
                           "wselen",     "wssnum",    "wsenum",    "wschar",    "regexcase",   "regexglobal",
                           "regexmline", "regexnull", "regexsp",   "regexgroup"}));
    // 标题 has no rule of its own here, so it becomes mod 1 and takes its value from the list page
    // through rulefix.
    EXPECT_EQ(title.at("mod"), 1);
    EXPECT_EQ(title.at("rulefix"), "<[列表标题]>");
    EXPECT_EQ(title.at("isreviseurl"), true);
    EXPECT_EQ(title.at("wsenum"), 3);
    EXPECT_EQ(title.at("wschar"), "");

    const Json body = itemOf(document, "第一页", "正文");
    EXPECT_EQ(body.at("mod"), 0);
    EXPECT_EQ(body.at("rule"), "<div><%content%></div>") << "trimmed as istrimrule asks";
    EXPECT_EQ(body.at("isglobal"), true);
    EXPECT_EQ(body.at("isdown"), false);
    EXPECT_EQ(body.at("isurl"), true);
    EXPECT_EQ(body.at("zlgroup"), "清理");
    EXPECT_EQ(body.at("isfake"), true);
    EXPECT_EQ(body.at("extname"), "jpg");
    EXPECT_EQ(body.at("issp"), false);
    EXPECT_EQ(body.at("istotrim"), true);
    EXPECT_EQ(body.at("isnonull"), true);
    EXPECT_EQ(body.at("isdecode"), true);
    EXPECT_EQ(body.at("splitcode"), "|");
    EXPECT_EQ(body.at("noreferer"), true);
    EXPECT_EQ(body.at("cutlen"), 200);
    EXPECT_EQ(body.at("istopy"), false);
    EXPECT_EQ(body.at("charcase"), 2);
    EXPECT_EQ(body.at("hzlgroup"), "后整理");
    // Only three flags: none of them is read.
    EXPECT_EQ(itemOf(document, "第一页", "来源").at("isglobal"), false);
    EXPECT_EQ(itemOf(document, "第一页", "来源").at("rule"), "src");
}

// Shows that the number of fields decides how much of a flag block is read, not just which fields
// are set.
TEST(PageConfigLegacy, FlagBlockPositions)
{
    // Three fields give nothing, while a fourth makes the first three count. With eight fields
    // isfake (4) and issp (6) are read, but istotrim stays false although field 7 is "1"; a ninth
    // field turns on both istotrim and isnonull. "TRUE" counts as true and "yes" does not. Field
    // 12 is cutlen, where "abc" gives 0 and "12" gives 12.
    struct Case
    {
        const char *flags;
        bool isglobal, isdown, isurl, isfake, issp, istotrim, isnonull;
        int cutlen;
    };
    const Case cases[] = {
        {"1,1,1", false, false, false, false, false, false, false, 0},
        {"1,1,1,g", true, true, true, false, false, false, false, 0},
        {"TRUE,yes,0,g,1,e,1,1", true, false, false, true, true, false, false, 0},
        {"1,1,1,g,1,e,1,1,1", true, true, true, true, true, true, true, 0},
        {"0,0,0,,0,,0,0,0,0,,0,abc", false, false, false, false, false, false, false, 0},
        {"0,0,0,,0,,0,0,0,0,,0,12", false, false, false, false, false, false, false, 12},
    };
    for (const Case &c : cases) {
        // One page with one item is enough, as the flag block is looked up by the item's name.
        LegacyColumns columns;
        columns.pagesname = QStringLiteral("页");
        columns.pagesitem = QStringLiteral("<@页@>项<@/页@>");
        columns.userparaflag =
            QStringLiteral("<@项@>") + QString::fromLatin1(c.flags) + QStringLiteral("<@/项@>");
        const Json item = itemOf(parsed(ConvertLegacy(columns, false)), "页", "项");
        EXPECT_EQ(item.at("isglobal"), c.isglobal) << c.flags;
        EXPECT_EQ(item.at("isdown"), c.isdown) << c.flags;
        EXPECT_EQ(item.at("isurl"), c.isurl) << c.flags;
        EXPECT_EQ(item.at("isfake"), c.isfake) << c.flags;
        EXPECT_EQ(item.at("issp"), c.issp) << c.flags;
        EXPECT_EQ(item.at("istotrim"), c.istotrim) << c.flags;
        EXPECT_EQ(item.at("isnonull"), c.isnonull) << c.flags;
        EXPECT_EQ(item.at("cutlen"), c.cutlen) << c.flags;
    }
}

// Covers the items that can take their value from the list page, and the conversion of empty
// columns.
TEST(PageConfigLegacy, SpecialItemsAndNoPages)
{
    LegacyColumns columns;
    columns.pagesname = QStringLiteral("内容");
    columns.pagesitem = QStringLiteral("<@内容@>文章网址\r\n缩略图\r\n标题<@/内容@>");
    columns.userpararule = QStringLiteral("<@文章网址@>x<@/文章网址@><@标题@><h1><%content%></h1><@/标题@>");
    const Json document = parsed(ConvertLegacy(columns, false));
    // 文章网址 refers to the list value even though it has a rule, "x". 标题 does so only when it has
    // none, so here it keeps mod 0. Unlike the title in the first test, the address has
    // isreviseurl false.
    EXPECT_EQ(itemOf(document, "内容", "文章网址").at("mod"), 1);
    EXPECT_EQ(itemOf(document, "内容", "文章网址").at("rulefix"), "<[列表文章网址]>");
    EXPECT_EQ(itemOf(document, "内容", "文章网址").at("isreviseurl"), false);
    EXPECT_EQ(itemOf(document, "内容", "缩略图").at("rulefix"), "<[列表缩略图]>");
    EXPECT_EQ(itemOf(document, "内容", "标题").at("mod"), 0) << "a title with its own rule stays collected";

    // Without any pages the result is one page with three null items, written compactly. It also
    // has a "url" key, which converted pages lack. The exact text matters because DefaultText must
    // return the same.
    EXPECT_EQ(ConvertLegacy(LegacyColumns(), false),
              QStringLiteral("{\"内容页\":{\"url\":\"\",\"rule\":\"\",\"urlrule\":\"\",\"isspparent\":false,"
                             "\"items\":{\"标题\":null,\"正文\":null,\"缩略图\":null}}}"));
    EXPECT_EQ(DefaultText(), ConvertLegacy(LegacyColumns(), false));
}

TEST(PageConfigLegacy, RewritesListReferencesInAnyCase)
{
    // Five of the names get the 列表 prefix; 正文 is not a list value and its reference stays as it
    // was.
    EXPECT_EQ(RewriteListReferences(
                  QStringLiteral("<[标题]><[文章网址]><[缩略图]><[附加信息1]><[附加信息3]><[正文]>")),
              QStringLiteral(
                  "<[列表标题]><[列表文章网址]><[列表缩略图]><[列表附加信息1]><[列表附加信息3]><[正文]>"));
}

// Reading is lenient below the top level: the document itself must be an object, but wrong types
// inside it fall back or are converted instead of failing the parse.
TEST(PageConfigDocument, ReadsBadDocumentsWithDefaults)
{
    QList<TPageDef> pages;
    for (const char *bad : {"", "not json", "[1,2]", "\"text\""})
        EXPECT_FALSE(ParsePages(QString::fromUtf8(bad), &pages)) << bad;
    EXPECT_EQ(PagesOrDefault(QStringLiteral("not json")).first().name, QStringLiteral("内容页"));
    // An object without pages parses, yet it still yields the default page with its three items.
    EXPECT_EQ(PagesOrDefault(QStringLiteral("{}")).first().items.size(), 3);

    // Each part is wrong in its own way: a number as a rule, text as a flag, null and an array as
    // items, a number in quotes, an unknown key, a page that is no object and an items value that
    // is no object.
    ASSERT_TRUE(
        ParsePages(QStringLiteral(R"({"p1":{"rule":5,"isspparent":"x","items":{"a":null,"b":[1],)"
                                  R"("c":{"mod":"2","isglobal":1,"cutlen":"abc","zz":1,"wschar":"-"}}},)"
                                  R"("p2":"not an object","p3":{"items":[]}})"),
                   &pages));
    // Badly shaped pages are kept rather than dropped: p2 and p3 still count, each with no items.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].rule, QStringLiteral("5"));
    EXPECT_TRUE(pages[0].isspparent);
    ASSERT_EQ(pages[0].items.size(), 3);
    // Items a and b hold no usable fields, so they show the defaults. Item c shows the
    // conversions: "2" becomes 2, 1 becomes true and "abc" becomes 0.
    EXPECT_EQ(pages[0].items[0].mod, 0);
    EXPECT_EQ(pages[0].items[0].wsenum, 5) << "the pipeline reads a missing wsenum as 5";
    EXPECT_EQ(pages[0].items[1].wsslen, 2);
    EXPECT_EQ(pages[0].items[2].mod, 2);
    EXPECT_TRUE(pages[0].items[2].isglobal);
    EXPECT_EQ(pages[0].items[2].cutlen, 0);
    EXPECT_EQ(pages[0].items[2].wschar, QStringLiteral("-"));
    EXPECT_TRUE(pages[1].items.isEmpty());
    EXPECT_TRUE(pages[2].items.isEmpty());

    // The same null item read for the editor gets other defaults, such as a wsenum of 3 instead of
    // 5, so a caller must pass the reader that fits its use.
    const TPageItem editorItem = ItemFromJson(QStringLiteral("a"), Json(nullptr), PageItemReader::Editor);
    EXPECT_EQ(editorItem.wsenum, 3);
    EXPECT_EQ(editorItem.wschar, QStringLiteral(" "));
}

TEST(PageConfigDocument, WritesTheEditorsOrderAndReadsItBack)
{
    TPageDef page;
    page.name = QStringLiteral("内容页");
    // The spaces are there to show that writing trims the rule, so the value read back differs
    // from the one set.
    page.urlrule = QStringLiteral("  <%next%>  ");
    TPageItem item;
    item.name = QStringLiteral("正文");
    item.mod = 2;
    item.ruleregex = QStringLiteral("<p>(.*?)</p>");
    item.regexgroup = true;
    page.items << item;
    const QString text = WritePages({page});
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    const Json written = parsed(text);
    // The first nine keys pin the order where it differs from converted documents: "value" comes
    // fifth and isreviseurl ninth.
    const QStringList keys = keysOf(itemOf(written, "内容页", "正文"));
    EXPECT_EQ(keys.mid(0, 9), (QStringList{"mod", "rule", "rulefix", "ruleregex", "value", "zlgroup",
                                           "hzlgroup", "isglobal", "isreviseurl"}));
    EXPECT_EQ(keys.size(), 35);
    QList<TPageDef> back;
    ASSERT_TRUE(ParsePages(text, &back));
    EXPECT_EQ(back[0].urlrule, QStringLiteral("<%next%>"));
    EXPECT_EQ(back[0].items[0].ruleregex, item.ruleregex);
    EXPECT_TRUE(back[0].items[0].regexgroup);
}

TEST(PageConfigDocument, ListPagesAndNames)
{
    // An empty list does not count as a list-page document; at least one entry is needed. The
    // upper-case "NAME" below is accepted too.
    EXPECT_FALSE(IsMlist(QStringLiteral("[]")));
    EXPECT_FALSE(IsMlist(QString()));
    TListPage level;
    level.name = QStringLiteral("栏目");
    level.fx = QStringLiteral("<a href=\"<%fileid%>\">");
    const QString text = WriteListPages({level});
    EXPECT_TRUE(IsMlist(text));
    EXPECT_TRUE(IsMlist(QStringLiteral("[{\"NAME\":\"x\"}]")));
    QList<TListPage> back;
    ASSERT_TRUE(ParseListPages(text, &back));
    EXPECT_EQ(back[0].fx, level.fx);
    // An entry without a name gets the default one, whereas a top-level object is refused because
    // list pages are stored as an array.
    ASSERT_TRUE(ParseListPages(QStringLiteral("[{}]"), &back));
    EXPECT_EQ(back[0].name, QStringLiteral("新列表页"));
    EXPECT_FALSE(ParseListPages(QStringLiteral("{}"), &back));

    // The three checks differ. Double quotes rule out a list page name only, and 21 characters are
    // too many for both kinds of page but not for an item. 列表标题, even with spaces around it, and
    // 文章真实网址 are refused as item names but may name pages.
    struct Case
    {
        QString name;
        bool page, listPage, item;
    };
    const Case cases[] = {
        {QStringLiteral("内容页"), true, true, true},
        {QStringLiteral("  "), false, false, false},
        {QStringLiteral("a<b"), false, false, false},
        {QStringLiteral("it's"), false, false, false},
        {QStringLiteral("say \"hi\""), true, false, true},
        {QString(21, QLatin1Char('x')), false, false, true},
        {QStringLiteral(" 列表标题 "), true, true, false},
        {QStringLiteral("文章真实网址"), true, true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsValidPageName(c.name), c.page) << c.name.toStdString();
        EXPECT_EQ(IsValidListPageName(c.name), c.listPage) << c.name.toStdString();
        EXPECT_EQ(IsValidItemName(c.name), c.item) << c.name.toStdString();
    }
}

TEST(PageConfigDocument, WhatTheEditorSaves)
{
    Json pages;
    ASSERT_TRUE(JsonText::parse(QStringLiteral(R"({"一":{"isspparent":true},"二":{},"三":"x"})"), &pages));
    // At most one page may hold the mark, so setting it on 二 clears it on 一. The flag is added
    // where it was missing, and the entry that is no object is left untouched.
    MarkPagingPage(pages, QStringLiteral("二"));
    EXPECT_EQ(JsonText::write(pages),
              QStringLiteral(R"({"一":{"isspparent":false},"二":{"isspparent":true},"三":"x"})"));

    // The user agents lose the blank space around them but keep the line break between them. The
    // page rules are compacted and then stored as a string inside the outer JSON, hence the
    // escaped quotes.
    const QString configs =
        WriteRuleConfigs(true, false, QStringLiteral("[]"), QStringLiteral("\r\n ua1\r\nua2 \r\n"),
                         QStringLiteral("{ \"p\" : {} }"));
    EXPECT_EQ(configs, QStringLiteral(R"({"syncookies":true,"containheader":false,"mlistpages":"[]",)"
                                      R"("useragents":"ua1\r\nua2","pageconfig":"{\"p\":{}}"})"));

    TListPage first;
    first.name = QStringLiteral("一级");
    TListPage second;
    second.name = QStringLiteral("二级");
    // Unreadable text counts as an empty list, so the first page starts a new one.
    QString text = SaveListPage(QStringLiteral("not json"), 0, first);
    // Index 5 lies past the end of a one-entry list, so the page is appended at index 1 with no
    // gap. Saving at index 1 then replaces that entry, which leaves two pages, the second with num
    // 3.
    text = SaveListPage(text, 5, second);
    second.num = 3;
    text = SaveListPage(text, 1, second);
    QList<TListPage> back;
    ASSERT_TRUE(ParseListPages(text, &back));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].name, QStringLiteral("一级"));
    EXPECT_EQ(back[1].num, 3);
}
