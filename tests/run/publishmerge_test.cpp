#include "engine/platform/services.h"
#include "engine/text/json.h"
#include "run/publish.h"
#include "support/installers.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// The page document of an article whose items were collected: a body holding server-side tags and
// reference-like text, an item whose value is a reference text, addresses split by the match separator.
Json collectedDocument()
{
    Json document;
    const bool parsed = JsonText::parse(QStringLiteral(R"({
        "内容页": {"rule": "", "isspparent": false, "items": {
            "标题": {"value": "A"},
            "正文": {"value": "<p>ASP 输出：<%= Now() %> 时间 <%t=yyyy%></p><[标题]> <% x %>"},
            "作者": {"value": "<[标题]>"},
            "图片": {"isurl": true, "splitcode": "<br>", "value": "a.jpg#-0-#b.jpg"},
            "附件": {"isurl": 1, "value": "x.zip#-0-#y.zip"},
            "来源": {"isurl": false, "value": "u#-0-#v"},
            "空项": null}},
        "第二页": {"items": {"分页": {"value": "p1#-^-#p2"}, "标题": {"value": "not the first"}}}})"),
                                        &document);
    EXPECT_TRUE(parsed);
    return document;
}

QString itemValue(const Json &document, const char *page, const char *item)
{
    return JsonText::readText(document[page]["items"][item], "value");
}

TEST(MergePageItemsTest, TemplateTagsAreExpandedAndCollectedTextIsInsertedAsItStands)
{
    ServicesGuard guard;
    services().wallClock = [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); };
    struct Case
    {
        const char *rule;
        const char *value;
    };
    const QList<Case> cases = {
        // Collected text is data: its tags and reference texts reach the site as collected.
        {"<[正文]>", "<p>ASP 输出：<%= Now() %> 时间 <%t=yyyy%></p><[标题]> <% x %>"},
        {"<[作者]>", "<[标题]>"},
        // The template's own tags are expanded, its leftover tags removed.
        {"<[标题]>-<[time=yyyy-mm-dd]>", "A-2024-05-06"},
        {"<%rs=3-3,z%><%r=q%>", "zzzq"},
        {"pre <[未知]>|<%junk%>| post<%", "pre || post<%"},
        {"<% a <[标题]> %>", ""},
        {"<[x <[标题]>", "<[x A"},
        {"<[LIST标题]><[列表标题]>/<[列表网址]>", "Row title/http://list.test/"},
        // Separators stay for the sending step to remove; several addresses keep their separator code.
        {"<[图片]>", "a.jpg#-0-#<br>b.jpg"},
        {"<[附件]>", "x.zip#-0-#\r\ny.zip"},
        {"<[来源]>", "u#-0-#v"},
        {"<[分页]>", "p1#-^-#p2"},
        {"<[空项]>", ""}};
    TRDataFile job;
    job.listtitle = QStringLiteral("Row title");
    job.listlink = QStringLiteral("http://list.test/");
    for (const Case &c : cases)
        job.postparas.append({.name = QStringLiteral("p"), .rule = QString::fromUtf8(c.rule)});
    job.postparas.append({.name = QStringLiteral("kept"), .value = QStringLiteral("as set")});

    Json document = collectedDocument();
    MergePageItems(document, job);

    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(job.postparas[i].value, QString::fromUtf8(cases[i].value)) << cases[i].rule;
    EXPECT_EQ(job.postparas.last().value, QStringLiteral("as set")) << "an empty template keeps the value";
    // The upload reads the items from the document later: the separator codes are in there too.
    EXPECT_EQ(itemValue(document, "内容页", "图片"), QStringLiteral("a.jpg#-0-#<br>b.jpg"));
    EXPECT_EQ(itemValue(document, "内容页", "附件"), QStringLiteral("x.zip#-0-#\r\ny.zip"));
    EXPECT_EQ(itemValue(document, "内容页", "来源"), QStringLiteral("u#-0-#v"));
    EXPECT_TRUE(document["内容页"]["items"]["空项"].is_null());
}

TEST(MergePageItemsTest, ADocumentThatIsNotAnObjectLeavesOnlyTheListValues)
{
    TRDataFile job;
    job.listtitle = QStringLiteral("T");
    job.postparas = {{.name = QStringLiteral("title"), .rule = QStringLiteral("<[列表标题]><[标题]>")}};
    Json document = Json::array({1, 2});
    MergePageItems(document, job);
    EXPECT_EQ(job.postparas.first().value, QStringLiteral("T"));
    EXPECT_EQ(document, Json::array({1, 2}));
}

} // namespace
