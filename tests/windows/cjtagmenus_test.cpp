// The tag buttons of the collection-rule editor on a program folder of their own, driven with real clicks:
// the main tag of a click, the shared menu reduced to a field's entries, tags refused when already there,
// the "数据项" entries through the input dialog and the preset expressions of "常用正则".
#include "cjeditorfixture.h"

#include "windows/rulecj/cjtagmenus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// Tests tag insertion at two levels: the plain TEST cases call the tables and helper functions
// directly, without a window, while the CjTagMenusTest cases open the editor on the rule that
// SetUp stores and work its controls with mouse and keyboard events. An open menu or input dialog
// holds up the call that opened it, so dropDown and pickItem arrange their answer first and
// trigger the opening afterwards; where a menu entry leads to the dialog, a test nests dropDown
// inside pickItem. Each window test calls open() itself and shows the page holding a button before
// clicking it.
const QString Refused = QStringLiteral("此标记已存在，不能重复插入");

class CjTagMenusTest : public CjEditorFixture
{
protected:
    // Stores a rule with two pages whose items differ in what matters to the name lists: on each
    // page one item has no settings, one is paged ("issp") and one refers to another item through
    // "rulefix". The reference on the second page, "<[作者]>", points to an item of the first.
    void SetUp() override
    {
        CjEditorFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        Json configs = Json::object();
        // The page settings go in as a string holding JSON text, not as a nested object, so they
        // are encoded a second time when configs is written.
        configs["pageconfig"] = R"({"内容页":{"items":{"标题":null,"正文":{"mod":0,"issp":true},)"
                                R"("作者":{"mod":1,"rulefix":"<[标题]>"}}},)"
                                R"("详情页":{"items":{"页码":{"mod":0,"issp":true},)"
                                R"("来源":{"mod":1,"rulefix":"<[作者]>"},"摘要":null}}})";
        // "RLlisttitle" already holds <%fileid%>, which the refusal test relies on, and
        // "spfrompage" names the second page, so that the paging has a page before its own. arg()
        // fills in only %1: the percent signs of <%fileid%> have no digit after them and stay as
        // they are.
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral("insert into glist(g_id,g_name,g_type) values(1,'新闻组','cj');"
                           "insert into rule_c(id,name,g_id,Urllist,urlattr,RLlisttitle,spfrompage,configs)"
                           " values(5,'新闻',1,'http://a.example/','href','<a href=\"<%fileid%>\">',"
                           "'详情页',%1);")
                .arg(quoted(JsonText::write(configs)))));
        // Must equal the id of the row inserted above, and is set here because the tests call
        // open() only after SetUp.
        BaseSettings.reccj = 5;
    }

    QToolButton *tagButton(const char *name) { return field<QToolButton>(name); }
    // Opens the button's drop-down with a press on its arrow, as the user does; answer sees the menu (its
    // entries as shown) and closes it, by a click on an entry or with Escape.
    QStringList dropDown(QToolButton *button, const std::function<void(QMenu *)> &answer)
    {
        QStringList shown;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(10);
        // The mouse press below does not return until the menu is closed, so the answer has to
        // come from a timer that runs in the menu's own event loop. The captured locals stay alive
        // because dropDown is still waiting in that press.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) {
                if (waited.elapsed() > 5000) {
                    poll.stop();
                    ADD_FAILURE() << "no menu opened";
                }
                return;
            }
            // Stopped before answer runs: choosing an entry can open a dialog with an event loop
            // of its own, in which a running timer would enter this handler again.
            poll.stop();
            // Read before answer closes the menu. The menu is shared and holds the entries of
            // other fields as hidden actions, so only the visible ones count as shown.
            for (QAction *action : menu->actions())
                if (action->isVisible())
                    shown.append(action->text());
            answer(menu);
        });
        poll.start();
        // Aims 4 pixels inside the right edge at half height, where the arrow is: on a button 40
        // wide and 20 high, at (36, 10). A press further left would count as a click on the button
        // itself and insert its main tag.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
        // Lets events queued by the closing menu or the chosen entry run before the caller checks
        // the result.
        QTest::qWait(10);
        return shown;
    }
    // Clicks the visible entry with this caption at the centre of its rectangle, which is given in
    // the menu's own coordinates, as mouseClick expects.
    static void choose(QMenu *menu, const QString &caption)
    {
        for (QAction *action : menu->actions()) {
            if (action->isVisible() && action->text() == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        // The failure is recorded without leaving the function, and the menu still has to be
        // closed, or the press in dropDown would never return.
        ADD_FAILURE() << "no entry " << qPrintable(caption);
        menu->close();
    }
    static void close(QMenu *menu) { QTest::keyClick(menu, Qt::Key_Escape); }
    // Answers the input dialog of a "数据项" entry: its names, then the one picked (or cancelled).
    QStringList pickItem(const std::function<void()> &open, const QString &name)
    {
        QStringList offered;
        // Has to exist before open() is called, since the dialog blocks that call until it is
        // answered. The names are collected first, while the dialog is certainly still there.
        ModalAnswer input([&](QWidget *dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "ltip")->text(), QStringLiteral("请选择可用数据项："));
            auto *names = child<QListWidget>(dialog, "msglist");
            for (int row = 0; row < names->count(); ++row)
                offered.append(names->item(row)->text());
            // A name that is not offered cancels the dialog, so that open() can return. No failure
            // is recorded here; the caller finds the name missing from the returned list or its
            // tag missing from the field.
            const QList<QListWidgetItem *> found = names->findItems(name, Qt::MatchExactly);
            if (found.isEmpty()) {
                clickChild(dialog, "Btn_cancel");
                return;
            }
            clickCell(names, names->indexFromItem(found.first()));
            clickChild(dialog, "Btn_ok");
        });
        // This is the parameter, which hides the fixture's open() inside this function.
        open();
        return offered;
    }
};

} // namespace

TEST(CjTagMenuItems, ShownByPositionOrByName)
{
    QMenu menu;
    for (const char *name : {"a", "b", "c", "d"})
        menu.addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
    const auto visible = [&menu] {
        QStringList shown;
        for (QAction *action : menu.actions())
            if (action->isVisible())
                shown.append(action->objectName());
        return shown.join(u',');
    };
    // Positions count from zero: 1 and 3 leave "b" and "d", in menu order and not in the order
    // listed. The blank before 9 does no harm, and 9, beyond the last entry, and "x", not a
    // number, are ignored.
    showmenuitems(&menu, QStringLiteral("3,1, 9,x"));
    EXPECT_EQ(visible(), QStringLiteral("b,d"));
    // "a" and "c" were hidden by the call before, so each call must also show entries again and
    // not just hide more. The unknown name "zz" is ignored.
    showmenuitemsbyname(&menu, QStringLiteral("c, a,zz"));
    EXPECT_EQ(visible(), QStringLiteral("a,c"));
    // An empty list hides every entry; it does not mean "no restriction".
    showmenuitemsbyname(&menu, QString());
    EXPECT_EQ(visible(), QString());
}

TEST(CjTagTable, EachFieldOffersItsTagsInMenuOrder)
{
    // Per field: caption, the tag inserted, "*" where the tag may stand once; "数据项" picks a name.
    const std::pair<const char *, const char *> expected[] = {
        {"RLlist", "区域标记 <%content%>*, 变量标记 <%var%>"},
        {"RLlisttitle", "页面地址 <%fileid%>*, 文章标题 <%title%>*, 缩略图 <%litpic%>*, 变量标记 <%var%>, "
                        "附加信息1 <%itemdata1%>*, 附加信息2 <%itemdata2%>*, 附加信息3 <%itemdata3%>*"},
        {"Urlfile",
         "页面地址 <%fileid%>, 附加信息1 <%itemdata1%>, 附加信息2 <%itemdata2%>, 附加信息3 <%itemdata3%>"},
        {"listpagerange", "区域标记 <%content%>*, 变量标记 <%var%>"},
        {"listpagefx", "页面地址 <%fileid%>*, 文章标题 <%title%>*, 缩略图 <%litpic%>*, 变量标记 <%var%>, "
                       "附加信息1 <%itemdata1%>*, 附加信息2 <%itemdata2%>*, 附加信息3 <%itemdata3%>*"},
        {"listpageurl", "页面地址 <%fileid%>*, 附加信息1 <%itemdata1%>*, 附加信息2 <%itemdata2%>*, 附加信息3 "
                        "<%itemdata3%>*"},
        {"pagesrule",
         "页面地址 <%fileid%>*, 变量标记 <%var%>, 辅助地址1 <%itemdata1%>*, 辅助地址2 <%itemdata2%>*, "
         "辅助地址3 <%itemdata3%>*"},
        {"pagesurl", "页面地址 <%fileid%>, 辅助地址1 <%itemdata1%>, 辅助地址2 <%itemdata2%>, 辅助地址3 "
                     "<%itemdata3%>, 数据项 <[]>"},
        {"itemrule", "项目内容 <%content%>*, 变量标记 <%var%>"},
        {"subpageRL2", "分页地址 <%fileid%>*"},
        {"subpageurl2", "分页地址 <%fileid%>, 分页增量 <%step%>, 数据项 <[]>"},
        {"RLpage", "区域标记 <%content%>*, 变量标记 <%var%>"},
        {"RLpageurl", "分页地址 <%fileid%>*, 变量标记 <%var%>"},
        {"URLpage", "分页地址 <%fileid%>, 数据项 <[]>"},
    };
    // Equal sizes, together with each expected field being found below, prove that the table has
    // no further field: the names in expected are all different.
    ASSERT_EQ(CjTagButtons().size(), std::size(expected));
    for (const auto &[field, entries] : expected) {
        const auto found =
            std::find_if(CjTagButtons().begin(), CjTagButtons().end(),
                         [&](const CjTagButton &button) { return button.field == QLatin1String(field); });
        ASSERT_NE(found, CjTagButtons().end()) << field;
        QStringList shown;
        for (const QString &name : found->entries) {
            const CjTagAction *action = CjTagActionNamed(name);
            ASSERT_NE(action, nullptr) << qPrintable(name);
            // An action that picks a data item has no fixed tag to compare, so "<[]>" stands for
            // it in the expected text. A whole entry then reads, for example, "页面地址 <%fileid%>*".
            const QString tag = action->pick == CjItemPick::None ? action->tag : QStringLiteral("<[]>");
            shown.append(action->caption + u' ' + tag + (action->once ? QStringLiteral("*") : QString()));
        }
        EXPECT_EQ(shown.join(QStringLiteral(", ")), QString::fromUtf8(entries)) << field;
    }
}

TEST(CjTagTable, ATagCountsAsPresentWhateverItsCase)
{
    // Only the complete tag counts: "<%fileid" without its closing characters is not present, and
    // neither is a tag that differs just in its digit.
    const struct
    {
        const char *text;
        const char *tag;
        bool present;
    } cases[] = {
        {"<ul><%CONTENT%></ul>", "<%content%>", true},
        {"<%Fileid%>", "<%fileid%>", true},
        {"<%fileid", "<%fileid%>", false},
        {"", "<%var%>", false},
        {"<%itemdata1%>", "<%itemdata2%>", false},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(TagAlreadyPresent(QString::fromUtf8(entry.text), QString::fromUtf8(entry.tag)),
                  entry.present)
            << entry.text;
}

TEST(CjTagTable, RegexPresetsAreValidExpressionsThatFindTheirKind)
{
    // "&amp;" stays five characters in the address's classes, so a plain "&" is matched too.
    const QString url = RegexPresets().last().pattern;
    EXPECT_EQ(url.count(QStringLiteral("&amp;")), 2);
    // Pins the length of the pattern, so that a lost or added character is noticed even if the
    // sample address below still matches.
    EXPECT_EQ(url.size(), 434);
    const std::pair<const char *, const char *> samples[] = {
        {"电话13912345678。", "13912345678"},
        {"写信给 a.b@example.com.cn 吧", "b@example.com.cn"},
        {"发布于2024-3-15。", "2024-3-15"},
        {"发布于2024年03月15日。", "2024年03月15日"},
        {"见 https://www.example.com:8080/a/b.html?x=1&y=2 。",
         "https://www.example.com:8080/a/b.html?x=1&y=2"},
    };
    // Samples and presets are paired by index, so a new or moved preset needs its sample at the
    // same place.
    ASSERT_EQ(RegexPresets().size(), std::size(samples));
    for (qsizetype i = 0; i < RegexPresets().size(); ++i) {
        const QRegularExpression expression(RegexPresets().at(i).pattern);
        ASSERT_TRUE(expression.isValid()) << qPrintable(expression.errorString());
        EXPECT_EQ(expression.match(QString::fromUtf8(samples[i].first)).captured(0),
                  QString::fromUtf8(samples[i].second));
    }
}

TEST_F(CjTagMenusTest, ClicksInsertTheMainTagOnceWhereItMayStandOnce)
{
    open();
    showPage("pagecontrol", QStringLiteral("列表设置"));
    // "页面地址" beside "列表分析规则": the field holds it already; once cleared, inserted once.
    click(tagButton("TB3"));
    EXPECT_EQ(newBoxes(), QStringList{Refused});
    EXPECT_EQ(memo("RLlisttitle")->toPlainText(), QStringLiteral("<a href=\"<%fileid%>\">"));
    retype(memo("RLlisttitle"), QStringLiteral("<a href=\"\">"));
    QTextCursor cursor = memo("RLlisttitle")->textCursor();
    // Position 9 lies between the two quotes, after the nine characters of <a href=", so the
    // inserted tag becomes the value of the attribute.
    cursor.setPosition(9);
    memo("RLlisttitle")->setTextCursor(cursor);
    // Saves the retyped text first, so that the enabled button and the pending change checked
    // below can only come from the insertion.
    click(window->applyButton());
    click(tagButton("TB3"));
    // The first of the two clicks inserts the tag, the second finds it there and is refused, hence
    // a single box.
    click(tagButton("TB3"));
    EXPECT_EQ(memo("RLlisttitle")->toPlainText(), QStringLiteral("<a href=\"<%fileid%>\">"));
    EXPECT_EQ(newBoxes(), QStringList{Refused});
    EXPECT_TRUE(window->applyButton()->isEnabled()) << "an insertion is an edit of the rule";
    EXPECT_TRUE(window->listChanges().pending());

    // Beside "网址合成" it goes in every time, replacing the selection.
    retype(memo("Urlfile"), QStringLiteral("x"));
    // The first click replaces the selected "x" and leaves the cursor behind the tag, so the
    // second adds another after it.
    memo("Urlfile")->selectAll();
    click(tagButton("TB4"));
    click(tagButton("TB4"));
    EXPECT_EQ(memo("Urlfile")->toPlainText(), QStringLiteral("<%fileid%><%fileid%>"));
    EXPECT_TRUE(newBoxes().isEmpty());

    // A tag written in capitals counts as there.
    retype(memo("RLlist"), QStringLiteral("<ul><%CONTENT%></ul>"));
    click(tagButton("TB2"));
    EXPECT_EQ(newBoxes(), QStringList{Refused});
    EXPECT_EQ(memo("RLlist")->toPlainText(), QStringLiteral("<ul><%CONTENT%></ul>"));
    click(window->applyButton());
    EXPECT_EQ(stored("Urlfile"), QStringLiteral("<%fileid%><%fileid%>"));
}

TEST_F(CjTagMenusTest, EachDropDownShowsItsFieldsEntries)
{
    open();
    // Every button of the table stands beside its field and opens the one shared menu.
    auto *shared = field<QMenu>("PM_tags");
    for (const CjTagButton &entry : CjTagButtons()) {
        auto *button = window->findChild<QToolButton *>(entry.button);
        ASSERT_NE(button, nullptr) << qPrintable(entry.button);
        EXPECT_EQ(button->menu(), shared) << qPrintable(entry.button);
        // Looked up as a plain text edit, so a table entry naming a control of another kind fails
        // as well.
        EXPECT_NE(window->findChild<QPlainTextEdit *>(entry.field), nullptr) << qPrintable(entry.field);
    }
    showPage("pagecontrol", QStringLiteral("数据项"));
    clickItem(field<QListWidget>("Litems"), 0);
    const QStringList itemRule =
        dropDown(tagButton("TB5"), [](QMenu *menu) { choose(menu, QStringLiteral("变量标记")); });
    EXPECT_EQ(itemRule, (QStringList{QStringLiteral("项目内容"), QStringLiteral("变量标记")}));
    EXPECT_EQ(memo("itemrule")->toPlainText(), QStringLiteral("<%var%>"));

    showPage("pagecontrol", QStringLiteral("列表设置"));
    const auto lookAndClose = [](QMenu *menu) {
        // The folder must exist before the picture is saved. The platform name in the file name
        // keeps runs on different platforms from overwriting each other's picture.
        QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
        EXPECT_TRUE(menu->grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/cjtagmenus-") +
                                      QGuiApplication::platformName() + QStringLiteral(".png")));
        close(menu);
    };
    EXPECT_EQ(dropDown(tagButton("TB3"), lookAndClose),
              (QStringList{QStringLiteral("页面地址"), QStringLiteral("文章标题"), QStringLiteral("缩略图"),
                           QStringLiteral("变量标记"), QStringLiteral("附加信息1"),
                           QStringLiteral("附加信息2"), QStringLiteral("附加信息3")}));
    // Emptied so that the chosen tag is the field's whole text in the comparison below.
    retype(memo("Urlfile"), QString());
    EXPECT_EQ(
        dropDown(tagButton("TB4"), [](QMenu *menu) { choose(menu, QStringLiteral("附加信息2")); }).size(), 4);
    EXPECT_EQ(memo("Urlfile")->toPlainText(), QStringLiteral("<%itemdata2%>"));

    showPage("pagecontrol", QStringLiteral("数据分页"));
    showPage("pcsubpage", QStringLiteral("逻辑方式"));
    EXPECT_EQ(
        dropDown(tagButton("TB7"), [](QMenu *menu) { choose(menu, QStringLiteral("分页增量")); }),
        (QStringList{QStringLiteral("分页地址"), QStringLiteral("分页增量"), QStringLiteral("数据项")}));
    EXPECT_EQ(memo("subpageurl2")->toPlainText(), QStringLiteral("<%step%>"));
    // The same menu showed three entries just before and now shows one, so it is reduced anew at
    // each opening.
    EXPECT_EQ(dropDown(tagButton("TB6"), close), QStringList{QStringLiteral("分页地址")});
}

TEST_F(CjTagMenusTest, ItemEntriesPickFromTheNamesThePageMayReference)
{
    open();
    // The paging template: the items of the paging's own page less its paged ones and those that
    // reference others, with the items of the pages before it.
    showPage("pagecontrol", QStringLiteral("数据分页"));
    showPage("pcsubpage", QStringLiteral("采集方式"));
    const QStringList paging = pickItem(
        [&] { dropDown(tagButton("TB10"), [](QMenu *menu) { choose(menu, QStringLiteral("数据项")); }); },
        QStringLiteral("摘要"));
    // The filters apply only to the paging's own page: "正文" is offered although it is paged,
    // because it belongs to the page before. On the own page "页码" is left out as paged and "来源"
    // because its "rulefix" refers to "作者", which leaves "摘要".
    EXPECT_TRUE(paging.contains(QStringLiteral("标题")));
    EXPECT_TRUE(paging.contains(QStringLiteral("正文")));
    EXPECT_TRUE(paging.contains(QStringLiteral("摘要")));
    EXPECT_FALSE(paging.contains(QStringLiteral("页码")));
    EXPECT_FALSE(paging.contains(QStringLiteral("来源")));
    EXPECT_EQ(memo("URLpage")->toPlainText(), QStringLiteral("<[摘要]>"));

    // "下级页面网址合成": nothing without a selected page; then every item of that page.
    showPage("pagecontrol", QStringLiteral("采集页"));
    auto *pages = field<QListWidget>("Lpages");
    pages->setCurrentRow(-1);
    dropDown(tagButton("TB12"), [](QMenu *menu) { choose(menu, QStringLiteral("数据项")); });
    // Gives a dialog that opens late the time to appear before its absence is checked.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    clickItem(pages, 1);
    const QStringList page = pickItem(
        [&] { dropDown(tagButton("TB12"), [](QMenu *menu) { choose(menu, QStringLiteral("数据项")); }); },
        QStringLiteral("页码"));
    // Both names were left out for the paging template, but here the selected page offers its
    // paged and its referencing items too.
    EXPECT_TRUE(page.contains(QStringLiteral("页码")));
    EXPECT_TRUE(page.contains(QStringLiteral("来源")));
    EXPECT_TRUE(memo("pagesurl")->toPlainText().endsWith(QStringLiteral("<[页码]>")));
}

TEST_F(CjTagMenusTest, RegexPresetsSetTheExpressionAndItsSwitches)
{
    open();
    showPage("pagecontrol", QStringLiteral("数据项"));
    clickItem(field<QListWidget>("Litems"), 0);
    // The regular-expression mode of the item.
    click(field<QAbstractButton>("itemmod_2"));
    auto *group = field<QCheckBox>("itemregex_group");
    auto *ignoreCase = field<QCheckBox>("itemregex_case");
    auto *global = field<QCheckBox>("itemregex_global");
    // The three switches start opposite to what the preset should set, so the checks at the end
    // cannot pass on values that were there before.
    group->setChecked(true);
    ignoreCase->setChecked(false);
    global->setChecked(false);
    auto *button = tagButton("TB_regex");
    // A click anywhere on it lists the presets: one never replaces the expression by a slip of the mouse.
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    const QStringList presets =
        dropDown(button, [](QMenu *menu) { choose(menu, QStringLiteral("日期（标准）")); });
    EXPECT_EQ(presets, (QStringList{QStringLiteral("手机号码"), QStringLiteral("电子邮箱"),
                                    QStringLiteral("日期（标准）"), QStringLiteral("日期（中文）"),
                                    QStringLiteral("完整网址")}));
    EXPECT_EQ(memo("itemrule_regex")->toPlainText(), QStringLiteral("\\d{4}-\\d{1,2}-\\d{1,2}"));
    EXPECT_FALSE(group->isChecked());
    EXPECT_TRUE(ignoreCase->isChecked());
    EXPECT_TRUE(global->isChecked());
}
