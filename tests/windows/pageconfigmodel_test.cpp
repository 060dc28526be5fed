// The collection pages and data items of the collection-rule editor without widgets: page and item
// operations on the working page configuration, the checks of saving, the reference checks and the names an
// item may reference.
#include "windows/rulecj/pageconfigmodel.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

namespace {

Json documentOf(const char *text)
{
    Json document;
    EXPECT_TRUE(JsonText::parse(QString::fromUtf8(text), &document)) << text;
    return document;
}

// Two pages: 内容页 with 标题, 正文 (fixed, referencing 标题) and 作者; 第二页 with 评论.
const char *const TwoPages =
    R"({"内容页":{"url":"","rule":"","urlrule":"","isspparent":false,"items":{"标题":null,)"
    R"("正文":{"mod":1,"rulefix":"<[标题]>：<[time=yyyy]>"},"作者":{"mod":0,"issp":true}}},)"
    R"("第二页":{"url":"","rule":"<a href=\"<%fileid%>\">","urlrule":"","isspparent":false,)"
    R"("items":{"评论":{"mod":0}}}})";

TPageItem fixedItem(const QString &name, const QString &rulefix)
{
    TPageItem item;
    item.name = name;
    item.mod = 1;
    item.rulefix = rulefix;
    return item;
}

} // namespace

TEST(CjPageConfigModel, PagesAreAddedNamedAndDeletedAsTheButtonsAsk)
{
    Json document = documentOf(TwoPages);
    CjPageConfigModel pages(document);
    EXPECT_EQ(pages.pageNames(), (QStringList{QStringLiteral("内容页"), QStringLiteral("第二页")}));

    // The smallest free number: "新页面1" and "新页面3" give "新页面2".
    pages.addPage(QStringLiteral("新页面1"));
    pages.addPage(QStringLiteral("新页面3"));
    EXPECT_EQ(pages.nextPageName(), QStringLiteral("新页面2"));
    EXPECT_EQ(pages.addPage(pages.nextPageName()), 4);
    EXPECT_EQ(JsonText::write(document["新页面2"]),
              QStringLiteral(R"({"url":"","rule":"","urlrule":"","isspparent":false,"items":{}})"));

    // Deleting: the page with items, no selection, then the middle of three pages.
    EXPECT_EQ(pages.pageDeleteFault(0), QStringLiteral("当前页面有下属数据项，请先删除数据项后再删除页面"));
    EXPECT_EQ(pages.pageDeleteFault(-1), QStringLiteral("没有选择要删除的页面"));
    EXPECT_EQ(pages.pageDeleteFault(2), std::nullopt);
    pages.deletePage(2);
    EXPECT_EQ(pages.pageNames().join(u' '), QStringLiteral("内容页 第二页 新页面3 新页面2"));
    for (int page : {3, 2})
        pages.deletePage(page);
    pages.deleteItem(1, QStringLiteral("评论"));
    pages.deletePage(1);
    // The only page stays, with or without items.
    EXPECT_EQ(pages.pageDeleteFault(0), QStringLiteral("不能删除唯一的页面"));
    EXPECT_EQ(pages.pageDeleteFault(-1), QStringLiteral("不能删除唯一的页面"));

    // A document without pages gets "内容页" when shown.
    Json empty = Json::object();
    CjPageConfigModel none(empty);
    EXPECT_TRUE(none.ensurePage());
    EXPECT_FALSE(none.ensurePage());
    EXPECT_EQ(none.pageNames(), QStringList{QStringLiteral("内容页")});
}

TEST(CjPageConfigModel, SavingAPageChecksItsNameAndKeepsItsPlace)
{
    const struct
    {
        const char *name;
        const char *message;
    } faults[] = {
        {"   ", "页面名称不能为空"},
        {"一二三四五六七八九十一二三四五六七八九十一", "页面名称不能超过20字"},
        {" 第二页 ", "页面名称重复，请修改"},
        {"a'b", "名称不能含有“< > [ ] = / @ % ' ”等符号"},
    };
    for (const auto &fault : faults) {
        Json document = documentOf(TwoPages);
        const Json before = document;
        const std::optional<CjFault> refused =
            CjPageConfigModel(document).savePage(0, QString::fromUtf8(fault.name), QString(), QString());
        ASSERT_TRUE(refused.has_value()) << fault.name;
        EXPECT_EQ(refused->message, QString::fromUtf8(fault.message));
        EXPECT_EQ(refused->field, CjField::PageName);
        EXPECT_EQ(document, before) << "a refused save changes nothing";
    }

    // Twenty characters, trimmed; the page keeps its place, its items and its members; urlrule trimmed; the
    // rule without a line break at its end (it would ask for white space after the match).
    Json document = documentOf(TwoPages);
    CjPageConfigModel pages(document);
    const QString twenty = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
    EXPECT_EQ(pages.savePage(0, u' ' + twenty + u' ', QStringLiteral("<b><%fileid%></b>\r\n<i>\r\n"),
                             QStringLiteral("  <%fileid%>?p=2 ")),
              std::nullopt);
    EXPECT_EQ(pages.pageNames(), (QStringList{twenty, QStringLiteral("第二页")}));
    EXPECT_EQ(pages.itemNames(0).join(u' '), QStringLiteral("标题 正文 作者"));
    EXPECT_EQ(document[twenty.toStdString()]["rule"], "<b><%fileid%></b>\r\n<i>");
    EXPECT_EQ(document[twenty.toStdString()]["urlrule"], "<%fileid%>?p=2");
    // Its own name again is no duplicate.
    EXPECT_EQ(pages.savePage(1, QStringLiteral("第二页"), QString(), QString()), std::nullopt);

    // Moving a page swaps it with its neighbour, items and all.
    EXPECT_TRUE(pages.movePage(1, -1));
    EXPECT_EQ(pages.pageNames(), (QStringList{QStringLiteral("第二页"), twenty}));
    EXPECT_EQ(pages.itemNames(0), QStringList{QStringLiteral("评论")});
    EXPECT_FALSE(pages.movePage(0, -1));

    // A page value of the wrong type reads as empty and is rebuilt by its save.
    Json broken = documentOf(R"({"甲":42,"乙":{"items":"x"}})");
    CjPageConfigModel odd(broken);
    EXPECT_EQ(odd.itemCount(0), 0);
    EXPECT_EQ(odd.itemCount(1), 0);
    EXPECT_EQ(odd.savePage(0, QStringLiteral("甲"), QStringLiteral("r"), QString()), std::nullopt);
    EXPECT_EQ(JsonText::write(broken["甲"]),
              QStringLiteral(R"({"url":"","rule":"r","urlrule":"","isspparent":false,"items":{}})"));
    EXPECT_EQ(odd.addItem(1, QStringLiteral("项")), 0);
    EXPECT_EQ(JsonText::write(broken["乙"]), QStringLiteral(R"({"items":{"项":null}})"));
}

TEST(CjPageConfigModel, SavingAnItemChecksItsNameTagsAndReferences)
{
    const struct
    {
        const char *case_;
        int index; // on 内容页
        TPageItem item;
        const char *message; // empty: stored
        CjField field;
        int start;
        int length;
    } cases[] = {
        {"empty name", 0, fixedItem(QStringLiteral("  "), QString()), "数据项名称不能为空", CjField::ItemName,
         0, 0},
        {"reserved name", 0, fixedItem(QStringLiteral("列表标题"), QString()), "不能使用保留数据项名称",
         CjField::ItemName, 0, -1},
        {"another page's item", 2, fixedItem(QStringLiteral("评论"), QString()), "数据项名称不能重复",
         CjField::ItemName, 0, -1},
        {"its own name unchanged", 2, fixedItem(QStringLiteral("作者"), QString()), "", CjField::ItemName, 0,
         0},
        {"itself", 1, fixedItem(QStringLiteral("正文"), QStringLiteral("x<[正文]>")), "数据项不能引用自身！",
         CjField::ItemFix, 0, -1},
        {"itself renamed", 1, fixedItem(QStringLiteral("内容"), QStringLiteral("<[内容]>")),
         "数据项不能引用自身！", CjField::ItemFix, 0, -1},
        {"a later item", 1, fixedItem(QStringLiteral("正文"), QStringLiteral("<[标题]><[作者]>")),
         "不能引用位于其后的数据项[作者]", CjField::ItemFix, 0, -1},
        {"an item of a lower page", 0, fixedItem(QStringLiteral("标题"), QStringLiteral("<[评论]>")),
         "不能引用位于下级采集页[第二页]的数据项[评论]", CjField::ItemFix, 0, -1},
        {"a name nobody has, a list value, a time", 2,
         fixedItem(QStringLiteral("作者"), QStringLiteral("<[无人]><[列表标题]><[time=yyyy]><[标题]>")), "",
         CjField::ItemName, 0, 0},
        {"a broken reference", 0, fixedItem(QStringLiteral("标题"), QStringLiteral("ab\r\n<[a<[b]>")),
         "数据项内容格式标记使用错误，请修改", CjField::ItemFix, 3, 5},
    };
    for (const auto &test : cases) {
        Json document = documentOf(TwoPages);
        const Json before = document;
        const std::optional<CjFault> fault = CjPageConfigModel(document).saveItem(0, test.index, test.item);
        if (!*test.message) {
            EXPECT_EQ(fault, std::nullopt) << test.case_ << ": " << qPrintable(fault ? fault->message : "");
            continue;
        }
        ASSERT_TRUE(fault.has_value()) << test.case_;
        EXPECT_EQ(fault->message, QString::fromUtf8(test.message)) << test.case_;
        EXPECT_EQ(fault->field, test.field) << test.case_;
        EXPECT_EQ(fault->length, test.length) << test.case_;
        if (test.field != CjField::ItemFix || test.length >= 0) {
            EXPECT_EQ(fault->start, test.start) << test.case_;
        }
        EXPECT_EQ(document, before) << test.case_;
    }

    // A marker rule whose tags touch: the span in the memo's text (line breaks one unit).
    Json document = documentOf(TwoPages);
    CjPageConfigModel pages(document);
    TPageItem collected;
    collected.name = QStringLiteral("作者");
    collected.rule = QStringLiteral("<p>\r\n<%content%><%var%></p>");
    const std::optional<CjFault> fault = pages.saveItem(0, 2, collected);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->message, QStringLiteral("数据项采集规则标记使用错误，请修改"));
    EXPECT_EQ(fault->field, CjField::ItemRule);
    EXPECT_EQ(QStringLiteral("<p>\n<%content%><%var%></p>").mid(fault->start, fault->length),
              QStringLiteral("<%content%><%var%>").mid(fault->start - 4, fault->length));
}

TEST(CjPageConfigModel, ASavedItemKeepsItsPlaceAndWritesEveryMember)
{
    Json document = documentOf(TwoPages);
    CjPageConfigModel pages(document);
    TPageItem item = pages.item(0, QStringLiteral("作者"));
    EXPECT_TRUE(item.issp);
    EXPECT_EQ(item.wsenum, 3);
    EXPECT_EQ(item.wschar, QStringLiteral(" "));
    item.name = QStringLiteral(" 署名 ");
    item.rule = QStringLiteral("<em><%content%></em>");
    item.value = QStringLiteral("run-time");
    item.zlgroup = QStringLiteral("组1");
    ASSERT_EQ(pages.saveItem(0, 0, item), std::nullopt);
    EXPECT_EQ(pages.itemNames(0).join(u' '), QStringLiteral("署名 正文 作者"));
    EXPECT_EQ(
        JsonText::write(document["内容页"]["items"]["署名"]),
        QStringLiteral(R"({"mod":0,"rule":"<em><%content%></em>","rulefix":"","ruleregex":"","value":"",)"
                       R"("zlgroup":"组1","hzlgroup":"","isglobal":false,"isreviseurl":false,"isfake":false,)"
                       R"("istrans":false,"issp":true,"istotrim":false,"isnonull":false,"isdecode":false,)"
                       R"("charcase":0,"istopy":false,"isdown":false,"isurl":false,"extname":"",)"
                       R"("splitcode":"","noreferer":false,"cutlen":0,"isws":false,"wsslen":2,"wselen":5,)"
                       R"("wssnum":3,"wsenum":3,"wschar":" ","regexcase":false,"regexglobal":false,)"
                       R"("regexmline":false,"regexnull":false,"regexsp":false,"regexgroup":false})"));

    // An item of the wrong JSON type, or a member of the wrong type, shows the defaults.
    Json odd = documentOf(R"({"页":{"items":{"甲":[1,2],"乙":{"mod":"x","wsslen":"abc","isdown":"yes"}}}})");
    CjPageConfigModel oddPages(odd);
    EXPECT_EQ(oddPages.item(0, QStringLiteral("甲")).mod, 0);
    EXPECT_EQ(oddPages.item(0, QStringLiteral("甲")).wselen, 5);
    EXPECT_EQ(oddPages.item(0, QStringLiteral("乙")).mod, 0);
    EXPECT_EQ(oddPages.item(0, QStringLiteral("乙")).wsslen, 2);

    // New items: the smallest number no item of any page has; declared as null at the end.
    pages.addItem(1, QStringLiteral("数据项1"));
    pages.addItem(0, QStringLiteral("数据项3"));
    EXPECT_EQ(pages.nextItemName(), QStringLiteral("数据项2"));
    EXPECT_EQ(pages.addItem(1, pages.nextItemName()), 2);
    EXPECT_TRUE(document["第二页"]["items"]["数据项2"].is_null());
    pages.deleteItem(1, QStringLiteral("数据项1"));
    EXPECT_EQ(pages.itemNames(1).join(u' '), QStringLiteral("评论 数据项2"));
}

TEST(CjPageConfigModel, MovesThatBreakAReferenceAreUndone)
{
    Json document = documentOf(TwoPages);
    CjPageConfigModel pages(document);
    // 正文 references 标题: moving it above 标题 is refused, and nothing moves.
    EXPECT_EQ(pages.moveItem(0, 1, -1),
              QStringLiteral("数据项[正文]不能引用位于其后的数据项[标题]，不能移动"));
    EXPECT_EQ(pages.itemNames(0).join(u' '), QStringLiteral("标题 正文 作者"));
    // Moving it down past 作者 is fine.
    EXPECT_EQ(pages.moveItem(0, 1, 1), std::nullopt);
    EXPECT_EQ(pages.itemNames(0).join(u' '), QStringLiteral("标题 作者 正文"));
    EXPECT_EQ(pages.moveItem(0, 2, 1), std::nullopt) << "no neighbour: nothing to do";

    // paras_chkquote reports the last fault it finds, in the order given.
    document["内容页"]["items"]["作者"] = Json::parse(R"({"mod":1,"rulefix":"<[作者]><[评论]>"})");
    EXPECT_EQ(pages.paras_chkquote(0),
              QStringLiteral("数据项[作者]不能引用位于下级采集页[第二页]的数据项[评论]"));
    EXPECT_EQ(pages.paras_chkquote(1), QString());
}

TEST(CjPageConfigModel, TheNamesAnItemMayReference)
{
    Json document = documentOf(TwoPages);
    CjPageConfigModel pages(document);
    const QString plain = QStringLiteral("<a href=\"<%fileid%>\"><%title%></a>");
    const QString rich = QStringLiteral("<img src=\"<%LITPIC%>\"><a href=\"<%fileid%>\"><%itemdata3%></a>");
    const QString list = QStringLiteral("列表网址 列表文章网址 列表标题 文章真实网址");

    EXPECT_EQ(pages.quotableNames(-1, 0, false, plain).join(u' '), list);
    EXPECT_EQ(pages.quotableNames(-1, 0, false, rich).join(u' '),
              list + QStringLiteral(" 列表缩略图 列表附加信息3"));
    // The items before it on its page.
    EXPECT_EQ(pages.quotableNames(0, 2, false, plain).join(u' '), list + QStringLiteral(" 标题 正文"));
    // Every item of the earlier pages, and for a URL template all of its own.
    EXPECT_EQ(pages.quotableNames(1, pages.itemCount(1), false, plain).join(u' '),
              list + QStringLiteral(" 标题 正文 作者 评论"));
    // A paging template: its page's paged items and fixed items with a reference are left out, the earlier
    // pages' are not.
    EXPECT_EQ(pages.quotableNames(0, pages.itemCount(0), true, plain).join(u' '),
              list + QStringLiteral(" 标题"));
    EXPECT_EQ(pages.quotableNames(1, 1, true, plain).join(u' '),
              list + QStringLiteral(" 标题 正文 作者 评论"));
    EXPECT_EQ(pages.itemcanquoted(0, 1, false, plain),
              QStringLiteral("列表网址\r\n列表文章网址\r\n列表标题\r\n文章真实网址\r\n标题"));

    EXPECT_EQ(ReferencedNames(QStringLiteral("a<[x]>b<[y]><[z")),
              (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}
