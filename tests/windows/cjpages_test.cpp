// The pages "采集页" and "数据项" of the collection-rule editor on a program folder of its own, driven with
// real clicks and keys: the collection pages, the data items, their checks and what reaches the row.
#include "cjeditorfixture.h"

#include "gui/dlg_inputmsg.h"
#include "gui/rowfields.h"
#include "gui/widenumberedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The list rule of rule 5. Its litpic tag is what makes the insert dialog of the fixed template
// offer "列表缩略图".
const QString ListRule = QStringLiteral("<img src=\"<%litpic%>\"><a href=\"<%fileid%>\"><%title%></a>");

// The page document of rule 5, with one item for each case the tests need: "标题" null, "正文" a fixed
// template that refers to "标题", "作者" in collect mode with paging, "评论" a regular expression and
// "怪项" an array where an object belongs. The order counts: the tests address pages and items by
// row, and a reference may only point to an item further up.
QString pagesText()
{
    return QStringLiteral(
        R"({"内容页":{"url":"","rule":"","urlrule":"","isspparent":false,"items":{"标题":null,)"
        R"("正文":{"mod":1,"rulefix":"<[标题]>"},)"
        R"("作者":{"mod":0,"rule":"<em><%content%></em>","issp":true,"zlgroup":"组甲","wschar":"-"}}},)"
        R"("第二页":{"url":"","rule":"<a href=\"<%fileid%>\">下一页</a>","urlrule":"","isspparent":false,)"
        R"("items":{"评论":{"mod":2,"ruleregex":"\\d+"},"怪项":[1,2]}}})");
}

// Wraps a page document in the configuration a rule's row holds.
QString configsOf(const QString &pageconfig)
{
    Json configs = Json::object();
    configs["syncookies"] = false;
    configs["containheader"] = false;
    configs["mlistpages"] = "";
    configs["useragents"] = "";
    // The pages go in as a string, not as a nested object, so storedPages() has to parse twice:
    // the configuration first, then this text.
    configs["pageconfig"] = pageconfig.toStdString();
    return JsonText::write(configs);
}

// Gives the tests two rules: 5 with the pages of pagesText(), and 6 with an empty configuration,
// which the editor shows with its default page and items.
class CjPagesTest : public CjEditorFixture
{
protected:
    // The base class must run first, as the inserts need its folder. No window exists yet; each
    // test calls open() itself once its rows are in place.
    void SetUp() override
    {
        CjEditorFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The two-argument arg() fills both markers in one pass, so a percent sign within the list
        // rule is not taken for the next marker. The markers stand without quotes because quoted()
        // supplies them.
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral(
                "insert into glist(g_id,g_name,g_type) values(1,'新闻组','cj');"
                "insert into rule_c(id,name,g_id,RLlisttitle,zhengliname,zhengliitem,configs) values"
                "(5,'新闻',1,%1,'组甲'||char(13,10)||'组乙','',%2),(6,'图片',1,'','','','');")
                .arg(quoted(ListRule), quoted(configsOf(pagesText())))));
        // A rule saves only with the attributes whose links are made absolute.
        ASSERT_TRUE(folder.exec(folder.baseDb(),
                                QStringLiteral("update rule_c set urlattr='href'||char(13,10)||'src'")));
        // Set before open(), which brings the window up on this rule.
        BaseSettings.reccj = 5;
    }

    QListWidget *list(const char *name) { return field<QListWidget>(name); }
    QLineEdit *line(const char *name) { return field<QLineEdit>(name); }
    QPushButton *button(const char *name) { return field<QPushButton>(name); }
    QCheckBox *check(const char *name) { return field<QCheckBox>(name); }
    // The names as the row holds them, in document order, so that a move shows as a changed order.
    // The widgets are not consulted.
    QStringList storedPageNames()
    {
        // Kept in a local, because items() refers to the object it is called on and a temporary
        // would be gone before the loop ran.
        const Json pages = storedPages();
        QStringList names;
        for (const auto &[name, value] : pages.items())
            names.append(QString::fromStdString(name));
        return names;
    }
    // Like storedPageNames(), for the items of one page of rule 5.
    QStringList storedItemNames(const char *page)
    {
        const Json items = storedPages()[page]["items"];
        QStringList names;
        for (const auto &[name, value] : items.items())
            names.append(QString::fromStdString(name));
        return names;
    }
    // Shows an item of the page chosen in "curpage". The click first saves an edited item and can
    // be refused by it, in which case the selection stays where it was.
    void showItem(int row)
    {
        showPage("pagecontrol", QStringLiteral("数据项"));
        clickItem(list("Litems"), row);
    }
};

} // namespace

// One window runs through the whole sequence and each block starts from the state the one before
// left, so a step can't be moved or dropped alone.
TEST_F(CjPagesTest, CollectionPagesAreAddedRenamedMovedAndDeleted)
{
    open();
    showPage("pagecontrol", QStringLiteral("采集页"));
    auto *pages = list("Lpages");
    EXPECT_EQ(texts(pages), (QStringList{QStringLiteral("内容页"), QStringLiteral("第二页")}));
    // With no page chosen there is nothing to edit or delete, so the name, the panel and the
    // delete button are off.
    EXPECT_FALSE(field<QWidget>("panpage")->isEnabled());
    EXPECT_FALSE(line("pagesname")->isEnabled());
    EXPECT_FALSE(button("btn_delpage")->isEnabled());

    // A page shows its name, its rules and its items, and becomes the page of "数据项".
    clickItem(pages, 1);
    EXPECT_EQ(line("pagesname")->text(), QStringLiteral("第二页"));
    EXPECT_EQ(memo("pagesrule")->toPlainText(), QStringLiteral("<a href=\"<%fileid%>\">下一页</a>"));
    EXPECT_EQ(texts(list("Lpageitems")), (QStringList{QStringLiteral("评论"), QStringLiteral("怪项")}));
    EXPECT_EQ(field<QComboBox>("curpage")->currentIndex(), 1);
    EXPECT_EQ(texts(list("Litems")), texts(list("Lpageitems")));
    // "第二页" still holds two items, so the deletion is refused outright and no question is asked.
    click(button("btn_delpage"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("当前页面有下属数据项，请先删除数据项后再删除页面")});

    // A new page: "新页面1", selected; its name filtered as typed, then saved with its rules.
    click(button("btn_addpage"));
    EXPECT_EQ(pages->currentRow(), 2);
    EXPECT_EQ(line("pagesname")->text(), QStringLiteral("新页面1"));
    line("pagesname")->setFocus();
    // One forbidden character empties the whole field, the "新页面1" already in it included. The name
    // typed next therefore starts from nothing.
    QTest::keyClicks(line("pagesname"), QStringLiteral("'"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("名称不能含有“< > [ ] = / @ % ' ”等符号")});
    EXPECT_EQ(line("pagesname")->text(), QString());
    // The blanks round the name, the rule's last line break and the blanks round the address are
    // gone from what is stored.
    typeText(line("pagesname"), QStringLiteral(" 详情页 "));
    retype(memo("pagesrule"), QStringLiteral("<b><%fileid%></b>\n"));
    retype(memo("pagesurl"), QStringLiteral(" <%fileid%>?all=1 "));
    click(button("btn_savepage"));
    EXPECT_EQ(newBoxes(), QStringList());
    EXPECT_EQ(storedPageNames().join(u' '), QStringLiteral("内容页 第二页 详情页"));
    EXPECT_EQ(storedPages()["详情页"]["rule"], "<b><%fileid%></b>");
    EXPECT_EQ(storedPages()["详情页"]["urlrule"], "<%fileid%>?all=1");
    EXPECT_FALSE(button("btn_savepage")->isEnabled());
    // The save turns its own button off, and the focus goes on to "应用".
    EXPECT_TRUE(window->applyButton()->hasFocus());
    EXPECT_EQ(field<QComboBox>("curpage")->itemText(2), QStringLiteral("详情页"));

    // A duplicate name is refused and clears CjSaveOk.
    retype(line("pagesname"), QStringLiteral("内容页"));
    click(button("btn_savepage"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("页面名称重复，请修改")});
    EXPECT_FALSE(CjSaveOk);
    EXPECT_TRUE(line("pagesname")->hasFocus());
    // The page gets its own name back before the next step, because moving a page saves as well.
    retype(line("pagesname"), QStringLiteral("详情页"));

    // Moving up saves at once; the page stays selected.
    click(button("btn_pageup"));
    // The new page goes from row 2 to row 1, and the selection and the drop-down of "数据项" follow
    // it.
    EXPECT_EQ(storedPageNames().join(u' '), QStringLiteral("内容页 详情页 第二页"));
    EXPECT_EQ(pages->currentRow(), 1);
    EXPECT_EQ(field<QComboBox>("curpage")->itemText(1), QStringLiteral("详情页"));

    // Deleting the middle one of three: asked, saved, and the page that moved up is shown.
    prompts.answers = {Prompts::Yes};
    click(button("btn_delpage"));
    // Fatal, since last() below must not be called on an empty list.
    ASSERT_FALSE(prompts.boxes.isEmpty());
    EXPECT_EQ(prompts.boxes.last().caption, QStringLiteral("询问"));
    EXPECT_EQ(prompts.boxes.last().defaultButton, Prompts::No) << "Enter deletes nothing";
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("是否删除页面(详情页)？")});
    EXPECT_EQ(storedPageNames().join(u' '), QStringLiteral("内容页 第二页"));
    // The row number stays 1, but it now stands for "第二页", whose fields must replace those of the
    // deleted page.
    EXPECT_EQ(pages->currentRow(), 1);
    EXPECT_EQ(line("pagesname")->text(), QStringLiteral("第二页"));

    // Leaving a rule: a misused tag is told with its span; a good rule stores the page and the row.
    retype(memo("pagesrule"), QStringLiteral("<%var%><%fileid%>"));
    leave(memo("pagesrule"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("数据项采集规则标记使用错误，请修改")});
    EXPECT_TRUE(memo("pagesrule")->hasFocus());
    EXPECT_FALSE(memo("pagesrule")->textCursor().selectedText().isEmpty());
    retype(memo("pagesrule"), QStringLiteral("<i><%fileid%></i>"));
    leave(memo("pagesrule"));
    EXPECT_EQ(newBoxes(), QStringList());
    EXPECT_EQ(storedPages()["第二页"]["rule"], "<i><%fileid%></i>");

    // A double click on an item name shows it on "数据项".
    doubleClickCell(list("Lpageitems"), list("Lpageitems")->model()->index(0, 0));
    EXPECT_EQ(field<QTabWidget>("pagecontrol")->currentWidget(), window->page(CjPage::Items));
    EXPECT_EQ(list("Litems")->currentRow(), 0);
    EXPECT_EQ(line("itemname")->text(), QStringLiteral("评论"));
    EXPECT_TRUE(list("Litems")->hasFocus());
}

// Again one continuous sequence. The rows used below change their meaning as items are renamed,
// added, moved and deleted: row 2 is "作者", then "署名", then "正文".
TEST_F(CjPagesTest, DataItemsAreShownCheckedAndSaved)
{
    open();
    showPage("pagecontrol", QStringLiteral("数据项"));
    auto *items = list("Litems");
    auto *name = line("itemname");
    auto *save = button("btn_saveitem");
    EXPECT_EQ(field<QComboBox>("curpage")->currentText(), QStringLiteral("内容页"));
    EXPECT_EQ(texts(items).join(u' '), QStringLiteral("标题 正文 作者"));
    // The item panel stays off until an item is chosen, although its page is already shown.
    EXPECT_FALSE(field<QScrollArea>("itembox")->isEnabled());

    // A fixed item: mode "指定" chosen in red and bold, the others blue.
    clickItem(items, 1);
    EXPECT_EQ(name->text(), QStringLiteral("正文"));
    EXPECT_TRUE(field<QRadioButton>("itemmod_1")->isChecked());
    EXPECT_EQ(field<QStackedWidget>("pcitemmod")->currentIndex(), 1);
    EXPECT_EQ(field<QRadioButton>("itemmod_1")->palette().color(QPalette::WindowText), QColor(219, 0, 0));
    EXPECT_TRUE(field<QRadioButton>("itemmod_1")->font().bold());
    EXPECT_EQ(field<QRadioButton>("itemmod_0")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_FALSE(field<QRadioButton>("itemmod_0")->font().bold());
    EXPECT_EQ(memo("itemrule_fix")->toPlainText(), QStringLiteral("<[标题]>"));
    // Filling the fields in code must not count as an edit, or a mere look at an item would ask
    // for a save.
    EXPECT_FALSE(save->isEnabled());
    // Defaults of a declared item; "标题" has no paging.
    clickItem(items, 0);
    // "标题" is null in the row, so the values checked here are the editor's own defaults and not
    // stored ones.
    EXPECT_FALSE(check("itemsp")->isEnabled());
    EXPECT_EQ(line("itemws_char")->text(), QStringLiteral(" "));
    EXPECT_EQ(field<WideNumberEdit>("itemws_enum")->value(), 3);
    EXPECT_EQ(field<WideNumberEdit>("itemws_elen")->value(), 5);
    clickItem(items, 2);
    EXPECT_TRUE(check("itemsp")->isEnabled());
    EXPECT_TRUE(check("itemsp")->isChecked());
    EXPECT_EQ(field<QComboBox>("itemglz")->currentText(), QStringLiteral("组甲"));
    EXPECT_EQ(line("itemws_char")->text(), QStringLiteral("-"));

    // A reserved name: the click on another item saves first, is refused and stays on the item.
    retype(name, QStringLiteral("列表标题"));
    EXPECT_TRUE(save->isEnabled());
    clickItem(items, 0);
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("不能使用保留数据项名称")});
    // The list goes back from the clicked row 0 to row 2, so the selection keeps matching the item
    // whose name is still in the field.
    EXPECT_EQ(items->currentRow(), 2);
    EXPECT_EQ(name->text(), QStringLiteral("列表标题"));
    EXPECT_TRUE(name->hasFocus());
    // Another page's item name.
    retype(name, QStringLiteral("评论"));
    // "评论" belongs to "第二页": item names must be unique in the whole rule, not just on one page.
    click(save);
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("数据项名称不能重复")});
    EXPECT_EQ(name->selectedText(), QStringLiteral("评论"));
    // Renamed and saved in its place, with every member.
    retype(name, QStringLiteral("署名"));
    click(save);
    EXPECT_EQ(newBoxes(), QStringList());
    EXPECT_EQ(storedItemNames("内容页").join(u' '), QStringLiteral("标题 正文 署名"));
    EXPECT_EQ(storedPages()["内容页"]["items"]["署名"]["rule"], "<em><%content%></em>");
    EXPECT_EQ(storedPages()["内容页"]["items"]["署名"]["zlgroup"], "组甲");
    // The row held 5 members for this item. A save writes the complete set of 35, so members left
    // at their defaults are stored too.
    EXPECT_EQ(storedPages()["内容页"]["items"]["署名"].size(), 35u);
    EXPECT_EQ(items->item(2)->text(), QStringLiteral("署名"));
    EXPECT_FALSE(save->isEnabled());

    // Adding waits for the shown item's save.
    click(check("itemglobal"));
    click(button("btn_additem"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("请先保存当前数据项")});
    click(save);
    click(button("btn_additem"));
    EXPECT_EQ(texts(items).join(u' '), QStringLiteral("标题 正文 署名 数据项1"));
    EXPECT_EQ(items->currentRow(), 3);
    EXPECT_EQ(name->text(), QStringLiteral("数据项1"));
    EXPECT_TRUE(save->isEnabled());

    // Moving the fixed item above the item it references is undone.
    clickItem(items, 1);
    EXPECT_EQ(storedItemNames("内容页").join(u' '), QStringLiteral("标题 正文 署名 数据项1"));
    // "正文" in row 1 refers to "标题" in row 0. Moved up it would stand before the item it refers to,
    // so the old order is put back.
    click(button("btn_itemup"));
    EXPECT_EQ(newBoxes(),
              QStringList{QStringLiteral("数据项[正文]不能引用位于其后的数据项[标题]，不能移动")});
    EXPECT_EQ(texts(items).join(u' '), QStringLiteral("标题 正文 署名 数据项1"));
    // Downwards the reference stays valid: "正文" changes places with "署名" and is now row 2.
    click(button("btn_itemdown"));
    EXPECT_EQ(texts(items).join(u' '), QStringLiteral("标题 署名 正文 数据项1"));
    EXPECT_EQ(items->currentRow(), 2);
    EXPECT_EQ(name->text(), QStringLiteral("正文"));

    // References: a later item, an item of a lower page (the whole template selected), a name nobody has.
    retype(memo("itemrule_fix"), QStringLiteral("<[数据项1]>"));
    click(save);
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("不能引用位于其后的数据项[数据项1]")});
    EXPECT_EQ(memo("itemrule_fix")->textCursor().selectedText(), QStringLiteral("<[数据项1]>"));
    retype(memo("itemrule_fix"), QStringLiteral("<[评论]>"));
    click(save);
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("不能引用位于下级采集页[第二页]的数据项[评论]")});
    // A name that no item has passes as it stands, and "署名" has been above "正文" since the move, so
    // this save succeeds.
    retype(memo("itemrule_fix"), QStringLiteral("<[无人]><[署名]>"));
    click(save);
    EXPECT_EQ(newBoxes(), QStringList());
    EXPECT_EQ(storedItemNames("内容页").join(u' '), QStringLiteral("标题 署名 正文 数据项1"));

    // Deleting: asked, saved at once, the item now at that place shown.
    clickItem(items, 1);
    prompts.answers = {Prompts::Yes};
    // The template of "正文" still names "署名". That doesn't stop the deletion, because a name
    // without an item is accepted in a template.
    click(button("btn_delitem"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("是否删除数据项(署名)？")});
    EXPECT_EQ(prompts.boxes.last().defaultButton, Prompts::No) << "Enter deletes nothing";
    EXPECT_EQ(storedItemNames("内容页").join(u' '), QStringLiteral("标题 正文 数据项1"));
    EXPECT_EQ(items->currentRow(), 1);
    EXPECT_EQ(name->text(), QStringLiteral("正文"));
}

// A new page, like a new item, waits for "应用" or "确定": "取消" leaves the stored rule as it was, whether
// the page was added after an item still being edited (whose edits a page switch would otherwise write with
// the row) or before one. "应用" then stores both, the item's edits included.
TEST_F(CjPagesTest, CancelAfterAddingAPageLeavesTheStoredRuleInEitherOrder)
{
    // The text that proves after "应用" that the item's unsaved edit was stored along with the new
    // page.
    const QString itemRule = QStringLiteral("<b><%content%></b>");
    // Leaves the new item with an edited rule and doesn't press its save button, so the edit lives
    // only in the widgets.
    const auto addItem = [&] {
        showPage("pagecontrol", QStringLiteral("数据项"));
        click(button("btn_additem"));
        retype(memo("itemrule"), itemRule);
    };
    const auto addPage = [&] {
        showPage("pagecontrol", QStringLiteral("采集页"));
        click(button("btn_addpage"));
    };
    const struct
    {
        const char *order;
        bool itemFirst;
        // The window opens on "内容页", and a new page becomes the current one. An item added first
        // lands on the former, one added afterwards on the latter.
        const char *itemPage; // where "数据项1" lands: the page chosen when it was added
    } orders[] = {{"item, then page", true, "内容页"}, {"page, then item", false, "新页面1"}};
    const QString before = stored("configs");
    for (const auto &o : orders) {
        SCOPED_TRACE(o.order);
        // Cancelling comes first; applying then repeats the same steps in a window opened anew.
        for (const bool apply : {false, true}) {
            // Puts the row back before the window reads it, since the "应用" run of the previous
            // order has changed it.
            ASSERT_TRUE(sql(QStringLiteral("update rule_c set configs=%1 where id=5").arg(quoted(before))));
            open();
            if (o.itemFirst) {
                addItem();
                addPage();
            } else {
                addPage();
                addItem();
            }
            EXPECT_EQ(newBoxes(), QStringList());
            // Read before either button is pressed: switching pages and adding entries must not
            // have written the row.
            EXPECT_EQ(stored("configs"), before) << "nothing is written before 应用";
            EXPECT_TRUE(window->applyButton()->isEnabled());
            click(apply ? window->applyButton() : window->cancelButton());
            if (!apply) {
                EXPECT_EQ(stored("configs"), before);
                continue;
            }
            EXPECT_EQ(newBoxes(), QStringList());
            EXPECT_EQ(storedPageNames().join(u' '), QStringLiteral("内容页 第二页 新页面1"));
            EXPECT_EQ(storedPages()[o.itemPage]["items"]["数据项1"]["rule"], itemRule.toStdString());
        }
    }
}

// Works on "作者" throughout, which starts in collect mode with its rule filled in. That rule has to
// survive the change of mode.
TEST_F(CjPagesTest, ModesFileOptionsAndTypingFilters)
{
    open();
    showItem(2);
    // Switching the mode shows its sub-page; the regular expression item is saved with its options.
    click(field<QRadioButton>("itemmod_2"));
    EXPECT_EQ(field<QStackedWidget>("pcitemmod")->currentIndex(), 2);
    EXPECT_EQ(field<QRadioButton>("itemmod_2")->palette().color(QPalette::WindowText), QColor(219, 0, 0));
    EXPECT_EQ(field<QRadioButton>("itemmod_0")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(button("btn_saveitem")->isEnabled());
    // The pattern reaches the field with a single backslash, as \S+.
    retype(memo("itemrule_regex"), QStringLiteral("作者：(\\S+)"));
    click(check("itemregex_case"));
    click(check("itemregex_group"));

    // File options: "作为文件网址" clears "包含文件", "伪原创", "转为拼音" and opens the extension.
    for (const char *name : {"itemdown", "itemfake", "itempy"})
        click(check(name));
    EXPECT_FALSE(line("itemextname")->isEnabled());
    click(check("itemisurl"));
    for (const char *name : {"itemdown", "itemfake", "itempy"})
        EXPECT_FALSE(check(name)->isChecked()) << name;
    EXPECT_TRUE(line("itemextname")->isEnabled());
    EXPECT_TRUE(line("itemsplitcode")->isEnabled());
    // The exclusion works in both directions: ticking "包含文件" takes the file address back and
    // closes the extension again.
    click(check("itemdown"));
    EXPECT_FALSE(check("itemisurl")->isChecked());
    EXPECT_FALSE(line("itemextname")->isEnabled());
    click(check("itemisurl"));
    // "x.jpg" pasted: emptied with the message; "jpg" stays.
    line("itemextname")->setFocus();
    typeText(line("itemextname"), QStringLiteral("x.jpg"));
    EXPECT_EQ(newBoxes(),
              QStringList{QStringLiteral("扩展名不能含有 * \" | < > : / \\ ? . [ ] = @ % ' 等符号")});
    EXPECT_EQ(line("itemextname")->text(), QString());
    EXPECT_TRUE(line("itemextname")->hasFocus());
    // The blanks stay while the text is typed and are trimmed on leaving the field.
    typeText(line("itemextname"), QStringLiteral(" jpg "));
    leave(line("itemextname"));
    EXPECT_EQ(line("itemextname")->text(), QStringLiteral("jpg"));
    click(button("btn_saveitem"));
    const Json item = storedPages()["内容页"]["items"]["作者"];
    EXPECT_EQ(item["mod"], 2);
    EXPECT_EQ(item["ruleregex"], "作者：(\\S+)");
    EXPECT_EQ(item["regexcase"], true);
    EXPECT_EQ(item["regexgroup"], true);
    EXPECT_EQ(item["isurl"], true);
    EXPECT_EQ(item["isdown"], false);
    EXPECT_EQ(item["extname"], "jpg");
    // A save writes the rules of the three modes side by side, so switching back later loses
    // nothing.
    EXPECT_EQ(item["rule"], "<em><%content%></em>") << "the other modes' rules stay";

    // The name's typing filter.
    line("itemname")->setFocus();
    // The "x" is accepted, then "<" empties the whole field, so no part of the name is left.
    QTest::keyClicks(line("itemname"), QStringLiteral("x<"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("名称不能含有 < > [ ] = / @ % '等符号")});
    EXPECT_EQ(line("itemname")->text(), QString());

    // Showing an item again closes the extension unless it is a file URL item.
    clickItem(list("Litems"), 0);
    // The filter left the item nameless, and the click on another item tries to save it first.
    // Only after the name is typed in again does the second click get through.
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("数据项名称不能为空")});
    retype(line("itemname"), QStringLiteral("作者"));
    clickItem(list("Litems"), 0);
    EXPECT_FALSE(line("itemextname")->isEnabled());
    clickItem(list("Litems"), 2);
    EXPECT_TRUE(line("itemextname")->isEnabled());
}

// The three buttons insert at the cursor of the template, each through a dialog of its own.
TEST_F(CjPagesTest, TheInsertButtonsOfTheFixedTemplate)
{
    open();
    showItem(1);
    auto *fix = memo("itemrule_fix");
    fix->setFocus();
    // The field shows "<[标题]>" already; with the cursor at its end the inserted text comes after
    // it.
    fix->moveCursor(QTextCursor::End);
    QStringList offered;
    {
        // Set up before the click, because the click returns only when the dialog has closed. The
        // block ends its life before the next dialog needs an answer of its own.
        ModalAnswer input([&offered](QWidget *dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "ltip")->text(), QStringLiteral("请选择需要引用的数据项："));
            auto *entries = child<QListWidget>(dialog, "msglist");
            for (int row = 0; row < entries->count(); ++row)
                offered.append(entries->item(row)->text());
            // The last entry offered is "标题", the one item above "正文" on this page.
            clickCell(entries, entries->model()->index(entries->count() - 1, 0));
            clickChild(dialog, "Btn_ok");
        });
        click(button("btn_fixitem"));
    }
    // The list values (the thumbnail: the list rule collects it) and the items before it.
    EXPECT_EQ(offered.join(u' '),
              QStringLiteral("列表网址 列表文章网址 列表标题 文章真实网址 列表缩略图 标题"));
    EXPECT_EQ(fix->toPlainText(), QStringLiteral("<[标题]><[标题]>"));
    {
        ModalAnswer input([](QWidget *dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "ltip")->text(), QStringLiteral("请设置时间格式："));
            auto *format = child<QPlainTextEdit>(dialog, "msgtime");
            format->setFocus();
            // Only the format is typed; the button puts it between "<%t=" and "%>".
            typeText(format, QStringLiteral("yyyy"));
            clickChild(dialog, "Btn_ok");
        });
        click(button("btn_fixtime"));
    }
    EXPECT_EQ(fix->toPlainText(), QStringLiteral("<[标题]><[标题]><%t=yyyy%>"));
    // Cancelled: nothing inserted.
    {
        ModalAnswer input([](QWidget *dialog) { clickChild(dialog, "Btn_cancel"); });
        click(button("btn_fixstring"));
    }
    EXPECT_EQ(fix->toPlainText(), QStringLiteral("<[标题]><[标题]><%t=yyyy%>"));
    EXPECT_TRUE(button("btn_saveitem")->isEnabled());
}

// A switch of rules saves the shown item first. If that save is refused, nothing may move: not the
// rule, not the tree and not the page.
TEST_F(CjPagesTest, SwitchingRulesIsRefusedByAnItemWithoutAName)
{
    open();
    showItem(1);
    retype(line("itemname"), QString());
    showRule(QStringLiteral("6"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("数据项名称不能为空")});
    EXPECT_EQ(window->shownId(), QStringLiteral("5"));
    // The tree had already been clicked on rule 6, so its selection has to be set back to the rule
    // that is still shown.
    EXPECT_EQ(window->tree()->currentItem(), FindTreeNodeById(QStringLiteral("5"), window->tree()));
    EXPECT_EQ(field<QTabWidget>("pagecontrol")->currentWidget(), window->page(CjPage::Items));
    EXPECT_TRUE(line("itemname")->hasFocus());
    EXPECT_FALSE(CjSaveOk);

    // Named again, the switch saves the item and shows the other rule: its one default page.
    retype(line("itemname"), QStringLiteral("内容"));
    showRule(QStringLiteral("6"));
    EXPECT_EQ(window->shownId(), QStringLiteral("6"));
    // The rename reached the row of rule 5 on the way out, and the item kept its place between the
    // other two.
    EXPECT_EQ(storedItemNames("内容页").join(u' '), QStringLiteral("标题 内容 作者"));
    EXPECT_EQ(texts(list("Litems")).join(u' '), QStringLiteral("标题 正文 缩略图"));
    showPage("pagecontrol", QStringLiteral("采集页"));
    clickItem(list("Lpages"), 0);
    // The page has three items, yet the message is the one about the only page: that check comes
    // before the one for items.
    click(button("btn_delpage"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("不能删除唯一的页面")});
}

// Two extremes: an item whose stored value can't be read as an item, and a document of 2500 items.
TEST_F(CjPagesTest, OddItemsAndManyPages)
{
    // An item of the wrong JSON type shows the defaults.
    open();
    showPage("pagecontrol", QStringLiteral("数据项"));
    field<QComboBox>("curpage")->setFocus();
    // The second page is chosen in the drop-down with the keyboard, without a visit to "采集页".
    QTest::keyClick(field<QComboBox>("curpage"), Qt::Key_Down);
    EXPECT_EQ(texts(list("Litems")).join(u' '), QStringLiteral("评论 怪项"));
    clickItem(list("Litems"), 1);
    EXPECT_TRUE(field<QRadioButton>("itemmod_0")->isChecked());
    EXPECT_EQ(memo("itemrule")->toPlainText(), QString());
    EXPECT_EQ(field<WideNumberEdit>("itemws_slen")->value(), 2);

    // 50 pages of 50 items.
    Json document = Json::object();
    // The names carry both numbers, as in "项49_48", so they are unique across the pages as the
    // editor demands.
    for (int page = 0; page < 50; ++page) {
        Json items = Json::object();
        for (int item = 0; item < 50; ++item)
            items[QStringLiteral("项%1_%2").arg(page).arg(item).toStdString()] =
                Json::parse(R"({"mod":1,"rulefix":"<[列表标题]>"})");
        Json value = Json::object();
        value["items"] = items;
        document[QStringLiteral("页%1").arg(page).toStdString()] = value;
    }
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("update rule_c set configs=%1 where id=6")
                                                 .arg(quoted(configsOf(JsonText::write(document))))));
    // Has to come after the row is written and before open(), so that the window loads the large
    // document.
    BaseSettings.reccj = 6;
    QElapsedTimer clock;
    // Started once the document is built and stored. The limit covers opening the rule, showing
    // the last item and saving it.
    clock.start();
    open();
    showPage("pagecontrol", QStringLiteral("采集页"));
    clickItem(list("Lpages"), 49);
    EXPECT_EQ(list("Lpageitems")->count(), 50);
    showPage("pagecontrol", QStringLiteral("数据项"));
    clickItem(list("Litems"), 49);
    EXPECT_EQ(line("itemname")->text(), QStringLiteral("项49_49"));
    // Both references are allowed: "项0_0" is on a page above this one, and "项49_48" is the item
    // just before "项49_49".
    retype(memo("itemrule_fix"), QStringLiteral("<[项0_0]><[项49_48]>"));
    click(button("btn_saveitem"));
    EXPECT_EQ(newBoxes(), QStringList());
    EXPECT_EQ(storedPages(6)["页49"]["items"]["项49_49"]["rulefix"], "<[项0_0]><[项49_48]>");
    EXPECT_LT(clock.elapsed(), 5000);
}

// Each icon must open its own text, so the title is compared as well as the text being there.
TEST_F(CjPagesTest, TheHelpIcons)
{
    open();
    // An item must be chosen first, as the item panel with most of the icons is off without one.
    showItem(0);
    const struct
    {
        const char *icon;
        const char *mode; // the mode whose sub-page holds the icon
        const char *title;
    } helps[] = {
        {"help_pages", nullptr, "帮助：采集页面"},
        {"help_itemname", nullptr, "帮助：数据项"},
        {"help_itemrule", "itemmod_0", "帮助：数据项-采集模式"},
        {"help_itemfix", "itemmod_1", "帮助：数据项-指定模式"},
        {"help_itemregex", "itemmod_2", "帮助：正则表达式"},
        {"help_itemfile", nullptr, "帮助：数据项-文件选项"},
        {"help_itemdeal", nullptr, "帮助：数据项-数据处理"},
    };
    for (const auto &help : helps) {
        // The help icon of a mode can be clicked only while that mode's sub-page is in front.
        if (help.mode)
            click(field<QRadioButton>(help.mode));
        click(field<QToolButton>(help.icon));
        ASSERT_NE(TFrm_help::current(), nullptr) << help.icon;
        EXPECT_EQ(TFrm_help::current()->title(), QString::fromUtf8(help.title));
        EXPECT_FALSE(TFrm_help::current()->text().isEmpty());
    }
    // Looks at the help shown last in the loop, the one on data processing.
    EXPECT_TRUE(TFrm_help::current()->text().contains(QStringLiteral("后置整理")));
}

// Only writes pictures to look at and compares nothing. It goes through the item modes and then
// the lower part of the panel.
TEST_F(CjPagesTest, PicturesOfThePages)
{
    open();
    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    const QString prefix = QStringLiteral(OV_SCREENSHOT_DIR "/cjpages-") + QGuiApplication::platformName();
    showPage("pagecontrol", QStringLiteral("采集页"));
    clickItem(list("Lpages"), 1);
    window->grab().save(prefix + QStringLiteral("-采集页.png"));
    // Choosing "内容页" here also makes it the page of "数据项", so that the rows below are its items.
    clickItem(list("Lpages"), 0);
    showPage("pagecontrol", QStringLiteral("数据项"));
    // Modes "采集" (作者), "指定" (正文), then "正则" (评论 of the second page).
    for (int row : {2, 1}) {
        clickItem(list("Litems"), row);
        window->grab().save(prefix + QStringLiteral("-数据项-%1.png").arg(row));
    }
    showPage("pagecontrol", QStringLiteral("采集页"));
    // The regular expression item is on the second page, so that page has to be chosen before its
    // first row is clicked.
    clickItem(list("Lpages"), 1);
    showPage("pagecontrol", QStringLiteral("数据项"));
    clickItem(list("Litems"), 0);
    window->grab().save(prefix + QStringLiteral("-数据项-正则.png"));
    // The panel is taller than its view; scrolling to this group brings the lower options into the
    // picture.
    field<QScrollArea>("itembox")->ensureWidgetVisible(field<QGroupBox>("itemws"));
    window->grab().save(prefix + QStringLiteral("-数据项-下.png"));
    SUCCEED();
}
