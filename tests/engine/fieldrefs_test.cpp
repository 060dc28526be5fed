#include "engine/rules/fieldrefs.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

TRDataFile job()
{
    TRDataFile j;
    j.listlink = u("http://h/list.html");
    j.link = u("http://h/a.html");
    j.truelink = u("https://h/a.html");
    j.listtitle = u("A");
    j.listparas = u("<@附加信息1@>one<@/附加信息1@>\r\n<@附加信息3@>three<@/附加信息3@>");
    return j;
}

TPageItem item(const char *name, const char *value)
{
    TPageItem i;
    i.name = u(name);
    i.value = u(value);
    return i;
}

QList<TPageDef> pages()
{
    TPageDef first;
    first.name = u("内容页");
    first.items = {item("title", "T#-0-#U"), item("正文", "body")};
    TPageDef second;
    second.name = u("第二页");
    second.items = {item("作者", "W"), item("Title", "second title")};
    return {first, second};
}

} // namespace

TEST(FieldRefs, ListRowReferences)
{
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"<[列表标题]> - <[列表缩略图]>", "A - "},
        {"<[列表网址]>|<[列表文章网址]>|<[文章真实网址]>",
         "http://h/list.html|http://h/a.html|https://h/a.html"},
        {"<[列表附加信息1]>,<[列表附加信息2]>,<[列表附加信息3]>", "one,,three"},
        {"<[unknown]> <[time=yyyy]> <[列表标题", "<[unknown]> <[time=yyyy]> <[列表标题"},
        {"<[x<[列表标题]>", "<[xA"},
        {"no references", "no references"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandArticleFieldRefs(job(), u(c.text)), u(c.expected)) << c.text;
}

TEST(FieldRefs, ItemReferencesFollowThePages)
{
    const QString text = u("<[作者]>/<[TITLE]>/<[正文]>/<[列表标题]>");
    EXPECT_EQ(ExpandJsonFieldRefs(job(), pages(), 0, u("post"), text), u("<[作者]>/T#-0-#U/body/A"));
    EXPECT_EQ(ExpandJsonFieldRefs(job(), pages(), 1, u("post"), text), u("W/T#-0-#U/body/A"));
    EXPECT_EQ(ExpandJsonFieldRefs(job(), pages(), AllPages, u("quote"), text), u("W/TU/body/A"));
    EXPECT_EQ(ExpandJsonFieldRefs(job(), QList<TPageDef>(), AllPages, u("quote"), text),
              u("<[作者]>/<[TITLE]>/<[正文]>/A"));

    // The page configuration document itself gives the same answers; a document that is not an object has
    // no items.
    Json document;
    ASSERT_TRUE(JsonText::parseObject(PageConfig::WritePages(pages()), &document));
    EXPECT_EQ(ExpandJsonFieldRefs(job(), document, 0, u("post"), text), u("<[作者]>/T#-0-#U/body/A"));
    EXPECT_EQ(ExpandJsonFieldRefs(job(), document, AllPages, u("quote"), text), u("W/TU/body/A"));
    EXPECT_EQ(ExpandJsonFieldRefs(job(), Json::array(), AllPages, u("quote"), text),
              u("<[作者]>/<[TITLE]>/<[正文]>/A"));
}

TEST(FieldRefs, InsertedValuesAreNotSearchedAgain)
{
    TRDataFile j = job();
    j.listtitle = u("<[列表网址]>");
    QList<TPageDef> p = pages();
    p[0].items[1].value = u("see <[作者]>");
    EXPECT_EQ(ExpandJsonFieldRefs(j, p, AllPages, u("post"), u("<[列表标题]> <[正文]>")),
              u("<[列表网址]> see <[作者]>"));
}
