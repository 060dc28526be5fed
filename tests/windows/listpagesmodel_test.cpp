// The multi-level list pages of the collection-rule editor without widgets: names, adding, deleting and
// saving a page, and the stored JSON text.
#include "windows/rulecj/listpagesmodel.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

namespace {
// Loads a model from JSON text, changes it by adding, saving or deleting pages, and compares the
// names or the exact JSON that results. Page indexes start at 0. The return values read in
// opposite ways: save gives back a fault, so false means the page was stored, while deleteLastPage
// gives true when it deleted.
ListPagesModel modelOf(const char *text)
{
    ListPagesModel model;
    model.setText(QString::fromUtf8(text));
    return model;
}

TListPage fields(const char *name, int sort = 0, int num = 0)
{
    TListPage page;
    page.name = QString::fromUtf8(name);
    page.sort = sort;
    page.num = num;
    page.range = QStringLiteral("<div><%content%></div>");
    // The quotes in this value must come out escaped in the stored JSON.
    page.fx = QStringLiteral("<a href=\"<%fileid%>\">");
    page.url = QStringLiteral("<%fileid%>");
    return page;
}
} // namespace

TEST(ListPagesModel, NewPagesTakeTheSmallestFreeNumberAndNoSortOrNum)
{
    ListPagesModel model = modelOf(R"([{"name":"新列表页1"},{"name":"新列表页3"}])");
    // Numbers 1 and 3 are taken, so the gap at 2 is filled before 4 is used.
    EXPECT_EQ(model.nextNewName(), QStringLiteral("新列表页2"));
    // The new page goes to the end, at index 2, although its number lies between the other two.
    EXPECT_EQ(model.addPage(), 2);
    EXPECT_EQ(model.text(), QStringLiteral(R"([{"name":"新列表页1"},{"name":"新列表页3"},)"
                                           R"({"name":"新列表页2","range":"","fx":"","url":""}])"));
    // A page without a name shows the default name; sort and num read as 0.
    model.setText(QStringLiteral(R"([{"fx":"x"}])"));
    EXPECT_EQ(model.names(), QStringList{QStringLiteral("新列表页")});
    EXPECT_EQ(model.page(0)->sort, 0);
    EXPECT_EQ(model.page(0)->num, 0);
    // The default name shown for an unnamed page carries no number, so 1 is still free.
    EXPECT_EQ(model.nextNewName(), QStringLiteral("新列表页1"));
}

TEST(ListPagesModel, TextThatIsNoArrayShowsNothingAndASaveStartsAnArray)
{
    // Covers empty text, an object, text that is no JSON and an array that is never closed.
    for (const char *text : {"", "{\"name\":\"x\"}", "not json", "[1,2"}) {
        ListPagesModel model = modelOf(text);
        EXPECT_TRUE(model.names().isEmpty()) << text;
        EXPECT_FALSE(model.page(0)) << text;
        EXPECT_FALSE(model.deleteLastPage(0)) << text;
        // The list is empty, so index 0 is already outside it and the page is appended. The
        // earlier text is dropped.
        EXPECT_FALSE(model.save(0, fields("第一层")));
        EXPECT_EQ(model.names(), QStringList{QStringLiteral("第一层")}) << text;
    }
}

TEST(ListPagesModel, OnlyTheLastPageCanBeDeleted)
{
    ListPagesModel model = modelOf(R"([{"name":"一"},{"name":"二"},{"name":"三"}])");
    EXPECT_FALSE(model.isLast(1));
    // A middle page and a negative index are both refused, and the count below shows that nothing
    // was removed.
    EXPECT_FALSE(model.deleteLastPage(1));
    EXPECT_FALSE(model.deleteLastPage(-1));
    EXPECT_EQ(model.count(), 3);
    EXPECT_TRUE(model.isLast(2));
    EXPECT_TRUE(model.deleteLastPage(2));
    EXPECT_EQ(model.names(), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
}

TEST(ListPagesModel, SavingChecksTheNameAndStoresItAsTyped)
{
    ListPagesModel model = modelOf(R"([{"name":"一"},{"name":" 二"}])");
    const struct
    {
        int index;
        QString name;
        const char *message;
    } refused[] = {
        {0, QStringLiteral("   "), "页面名称不能为空"},
        {0, QString(21, u'名'), "页面名称不能超过20字节"},
        {0, QStringLiteral("二"), "页面名称重复，请修改"}, // checked trimmed, against the trimmed names
    };
    for (const auto &r : refused) {
        // The other members are valid, so only the name can cause the refusal.
        TListPage page = fields("");
        page.name = r.name;
        const auto fault = model.save(r.index, page);
        // Fatal, because the next line dereferences the fault.
        ASSERT_TRUE(fault.has_value()) << qPrintable(r.name);
        EXPECT_EQ(fault->message, QString::fromUtf8(r.message));
    }
    EXPECT_EQ(model.text(), QStringLiteral(R"([{"name":"一"},{"name":" 二"}])")) << "nothing stored";

    // Twenty characters, a leading blank, its own name again: stored as typed, every member written.
    TListPage page = fields("");
    // One blank and 19 characters make exactly 20, the longest name accepted; the 21 above were
    // refused.
    page.name = u' ' + QString(19, u'名');
    EXPECT_FALSE(model.save(0, page));
    // The page already has this name, so the check for duplicates must leave out the page being
    // saved.
    EXPECT_FALSE(model.save(1, fields(" 二", 2, 5)));
    // Both pages held only a name before. Saving writes every member, including a sort and num of
    // 0, which a page fresh from addPage lacks.
    EXPECT_EQ(
        model.text(),
        QStringLiteral("[{\"name\":\" ") + QString(19, u'名') +
            QStringLiteral(
                R"(","sort":0,"num":0,"range":"<div><%content%></div>","fx":"<a href=\"<%fileid%>\">",)"
                R"("url":"<%fileid%>"},{"name":" 二","sort":2,"num":5,"range":"<div><%content%></div>",)"
                R"("fx":"<a href=\"<%fileid%>\">","url":"<%fileid%>"}])"));
    // An index outside the list appends.
    EXPECT_FALSE(model.save(7, fields("三")));
    EXPECT_EQ(model.count(), 3);
}
