// The collection-rule editor on a program folder of its own: the window and its pages, the list settings,
// the multi-level list pages, and which article rows "确定" deletes, driven with real clicks and keys.
#include "cjeditorfixture.h"

#include "engine/rules/pageconfig.h"
#include "gui/rowfields.h"
#include "gui/widenumberedit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>

namespace {

const QString ListRule = QStringLiteral("<li><a href=\"<%fileid%>\"><%title%></a></li>");

class CollectionRuleEditorTest : public CjEditorFixture
{
protected:
    void SetUp() override
    {
        CjEditorFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral(
                "insert into glist(g_id,g_name,g_type) values(1,'新闻组','cj'),(2,'图片组','cj');"
                "insert into rule_c(id,name,g_id,Urllist,RLlisttitle,getall,getnum,len_t,lentl,sort,"
                "lgcookies,configs) values"
                "(5,'新闻',1,'http://a.example/list'||char(13,10)||'http://b.example/list',:rule,0,20,2,80,"
                "1,null,:configs),"
                "(6,'图片',2,'http://c.example/',:rule,1,10,0,100,0,'',:broken);"
                // A rule saves only with the attributes whose links are made absolute.
                "update rule_c set urlattr='href'||char(13,10)||'src';"
                "insert into plan(id,name,rulecj) values(10,'新闻方案',5),(20,'图片方案',6);")
                .replace(QStringLiteral(":rule"), quoted(ListRule))
                .replace(QStringLiteral(":configs"), quoted(configsWithLevels()))
                .replace(QStringLiteral(":broken"),
                         quoted(QStringLiteral(R"({"pageconfig":"{not json"})")))));
        ASSERT_TRUE(folder.exec(folder.dataDb(),
                                QStringLiteral("insert into list(planid,title,postflag) values"
                                               "(10,'新闻未发',0),(10,'新闻已发',1),(20,'图片未发',0)")));
        BaseSettings.reccj = 5;
    }
    static QString configsWithLevels()
    {
        Json configs = Json::object();
        configs["syncookies"] = true;
        configs["containheader"] = false;
        configs["mlistpages"] =
            R"([{"name":"栏目页","sort":1,"num":3,"range":"<ul><%content%></ul>","fx":"<a href=\"<%fileid%>\">","url":""},)"
            R"({"name":"分页","sort":0,"num":0,"range":"","fx":"<b><%fileid%></b>","url":"<%fileid%>"}])";
        configs["useragents"] = "Agent/1\r\nAgent/2";
        configs["pageconfig"] =
            R"({"内容页":{"url":"","rule":"","urlrule":"","isspparent":false,"items":{"标题":null}}})";
        return JsonText::write(configs);
    }
    // The first text field shown on a page, where a user's click only puts the cursor.
    static QWidget *firstTextField(QWidget *page)
    {
        for (QWidget *child : page->findChildren<QWidget *>())
            if ((qobject_cast<QLineEdit *>(child) || qobject_cast<QPlainTextEdit *>(child)) &&
                child->isVisible() && child->isEnabled() && child->focusPolicy() & Qt::ClickFocus)
                return child;
        return nullptr;
    }
    QString articles() const
    {
        return folder
            .value(folder.dataDb(),
                   QStringLiteral("select group_concat(title,' ') from (select title from list order by id)"))
            .toString();
    }
};

} // namespace

TEST_F(CollectionRuleEditorTest, TheWindowItsPagesAndColours)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("采集配置"));
    EXPECT_EQ(window->size(), QSize(834, 563));
    EXPECT_EQ(console.calls, QStringList{QStringLiteral("close")});
    EXPECT_EQ(window->shownId(), QStringLiteral("5"));
    EXPECT_EQ(field<QLabel>("DBname")->text(), QStringLiteral("新闻"));
    EXPECT_EQ(field<QToolButton>("btn_addcj")->text(), QStringLiteral("新建规则"));
    EXPECT_NE(window->findChild<RuleTree *>(QStringLiteral("T_cj")), nullptr);

    const auto tabs = [this](const char *name) {
        QStringList captions;
        auto *control = field<QTabWidget>(name);
        for (int i = 0; i < control->count(); ++i)
            captions.append(control->tabText(i));
        return captions.join(u' ');
    };
    EXPECT_EQ(tabs("pagecontrol"),
              QStringLiteral("基本设置 列表设置 采集页 数据项 数据分页 文件下载 数据整理 访问设置"));
    EXPECT_EQ(tabs("pclist"), QStringLiteral("主列表页 多层列表"));
    EXPECT_EQ(tabs("pcsubpage"), QStringLiteral("逻辑方式 采集方式"));

    // Colours: the name blue, the main list's tag buttons RGB(5, 50, 228), the multi-level ones as they
    // are, the download hint maroon.
    EXPECT_EQ(field<QLabel>("DBname")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    for (const char *name : {"TB2", "TB3", "TB4"})
        EXPECT_EQ(field<QToolButton>(name)->palette().color(QPalette::ButtonText), QColor(5, 50, 228))
            << name;
    EXPECT_NE(field<QToolButton>("TB_Mlistfx")->palette().color(QPalette::ButtonText), QColor(5, 50, 228));
    EXPECT_EQ(field<QLabel>("lbdownhint")->text(),
              QStringLiteral("通过下方设置可以下载各种类型文件，但使用动态下载会导致系统稳定性和速度降低"));
    EXPECT_EQ(field<QLabel>("lbdownhint")->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));

    // The tester's buttons (the multi-level ones on a panel enabled with a level) and the rule text entries,
    // wired.
    for (const char *name :
         {"TB2_1", "TB3_1", "TB4_1", "btn_TestMrange", "btn_TestMlistfx", "btn_TestMlisturl"}) {
        auto *button = field<QToolButton>(name);
        EXPECT_TRUE(button->isEnabledTo(button->parentWidget())) << name;
        EXPECT_EQ(field<QToolButton>(name)->toolTip(), QStringLiteral("单击测试本规则")) << name;
    }
    EXPECT_TRUE(window->treeAction("rulei")->isEnabled());
    EXPECT_TRUE(window->treeAction("ruleo")->isEnabled());

    // The help icons, each with its title.
    const struct
    {
        const char *page;
        const char *icon;
        const char *title;
    } helps[] = {
        {"主列表页", "help_Urllist", "帮助：列表页面设置-列表网址"},
        {"主列表页", "help_RLlist", "帮助：列表页面设置-列表区域规则"},
        {"主列表页", "help_RLlisttitle", "帮助：列表页面设置-列表分析规则"},
        {"主列表页", "help_Urlfile", "帮助：列表页面设置-页面网址合成"},
        {"多层列表", "help_Mlisturl", "帮助：列表页面设置-页面网址合成"},
        {"多层列表", "help_Mlistfx", "帮助：列表页面设置-多列表页分析规则"},
        {"多层列表", "help_Mrange", "帮助：列表页面设置-多列表页区域规则"},
    };
    showPage("pagecontrol", QStringLiteral("列表设置"));
    for (const auto &help : helps) {
        showPage("pclist", QString::fromUtf8(help.page));
        if (!strcmp(help.page, "多层列表"))
            clickItem(field<QListWidget>("Llistpages"), 0); // the panel with the icons is enabled
        click(field<QToolButton>(help.icon));
        ASSERT_NE(TFrm_help::current(), nullptr) << help.icon;
        EXPECT_EQ(TFrm_help::current()->title(), QString::fromUtf8(help.title));
        EXPECT_FALSE(TFrm_help::current()->text().isEmpty());
    }
    EXPECT_TRUE(TFrm_help::current()->text().contains(QStringLiteral("<%content%>")));
    CloseHelp();

    // A picture of every page (under Xvfb with the CJK font too).
    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    const QString prefix = QStringLiteral(OV_SCREENSHOT_DIR "/frm_pz_cj-") + QGuiApplication::platformName();
    auto *pages = field<QTabWidget>("pagecontrol");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        const QString caption = pages->tabText(i);
        if (auto *inner = qobject_cast<QTabWidget *>(pages->widget(i))) {
            for (int j = 0; j < inner->count(); ++j) {
                inner->setCurrentIndex(j);
                window->grab().save(prefix + u'-' + caption + u'-' + inner->tabText(j) +
                                    QStringLiteral(".png"));
            }
        } else {
            window->grab().save(prefix + u'-' + caption + QStringLiteral(".png"));
        }
    }
}

// Looking is no edit: walking every page with the tab clicks, visiting a text field on each and leaving
// it by switching the page away (which hides its fields, boxes and lists with it) leaves "应用" waiting for
// an edit.
TEST_F(CollectionRuleEditorTest, WalkingThePagesIsNoEdit)
{
    open();
    const struct
    {
        const char *tabs;
        const char *caption;
    } walk[] = {
        {"pagecontrol", "列表设置"}, {"pclist", "多层列表"},      {"pclist", "主列表页"},
        {"pagecontrol", "采集页"},   {"pagecontrol", "数据项"},   {"pagecontrol", "数据分页"},
        {"pcsubpage", "采集方式"},   {"pcsubpage", "逻辑方式"},   {"pagecontrol", "文件下载"},
        {"pagecontrol", "数据整理"}, {"pagecontrol", "访问设置"}, {"pagecontrol", "基本设置"},
    };
    for (const auto &step : walk) {
        ASSERT_TRUE(clickTab(field<QTabWidget>(step.tabs), QString::fromUtf8(step.caption))) << step.caption;
        EXPECT_FALSE(window->applyButton()->isEnabled()) << "switched to " << step.caption;
        if (QWidget *text = firstTextField(field<QTabWidget>(step.tabs)->currentWidget()))
            click(text);
        QTest::qWait(20); // a field's queued exit answer would run here
        EXPECT_FALSE(window->applyButton()->isEnabled()) << "visited a field of " << step.caption;
        EXPECT_TRUE(prompts.boxes.isEmpty()) << step.caption;
    }
}

TEST_F(CollectionRuleEditorTest, ListSettingsShowTheRuleAndSaveOnlyWhatChanged)
{
    open();
    EXPECT_EQ(memo("Urllist")->toPlainText(), QStringLiteral("http://a.example/list\nhttp://b.example/list"));
    EXPECT_EQ(memo("RLlisttitle")->toPlainText(), ListRule);
    EXPECT_FALSE(field<QCheckBox>("getall")->isChecked());
    EXPECT_TRUE(field<WideNumberEdit>("getnum")->isEnabled());
    EXPECT_EQ(field<WideNumberEdit>("getnum")->text(), QStringLiteral("20"));
    EXPECT_EQ(field<WideNumberEdit>("len_t")->text(), QStringLiteral("2"));
    EXPECT_EQ(field<WideNumberEdit>("lentl")->text(), QStringLiteral("80"));
    EXPECT_EQ(field<RadioGroupField>("sort")->index(), 1);

    // "全部" disables "指定数量" and enables "应用".
    click(window->applyButton());
    EXPECT_FALSE(window->applyButton()->isEnabled());
    click(field<QCheckBox>("getall"));
    EXPECT_FALSE(field<WideNumberEdit>("getnum")->isEnabled());
    EXPECT_TRUE(window->applyButton()->isEnabled());
    retype(memo("RLlist"), QStringLiteral("<ul>\n<%content%>\n</ul>"));
    click(window->applyButton());
    EXPECT_EQ(stored("getall"), QStringLiteral("1"));
    EXPECT_EQ(stored("RLlist"), QStringLiteral("<ul>\r\n<%content%>\r\n</ul>"));
    // What nobody touched is stored as it was: CR LF, NULL, numbers.
    EXPECT_EQ(stored("Urllist"), QStringLiteral("http://a.example/list\r\nhttp://b.example/list"));
    EXPECT_TRUE(
        folder.value(folder.baseDb(), QStringLiteral("select lgcookies is null from rule_c where id=5"))
            .toBool());
    EXPECT_EQ(stored("getnum"), QStringLiteral("20"));
    // configs: the five members in their order, the documents as they were.
    const Json configs = storedConfigs();
    QStringList members;
    for (const auto &[name, value] : configs.items())
        members.append(QString::fromStdString(name));
    EXPECT_EQ(members.join(u' '),
              QStringLiteral("syncookies containheader mlistpages useragents pageconfig"));
    EXPECT_EQ(configs["syncookies"], true);
    EXPECT_EQ(configs["useragents"], "Agent/1\r\nAgent/2");
    Json original;
    ASSERT_TRUE(JsonText::parse(configsWithLevels(), &original));
    EXPECT_EQ(configs["mlistpages"], original["mlistpages"]);
    EXPECT_EQ(configs["pageconfig"], original["pageconfig"]);
}

TEST_F(CollectionRuleEditorTest, LeavingARuleFieldChecksAndTidiesIt)
{
    open();
    showPage("pagecontrol", QStringLiteral("列表设置"));
    // "列表网址" is trimmed as a whole, with no message and without counting as an edit.
    click(window->applyButton());
    retype(memo("Urllist"), QStringLiteral("  http://x.example/<%s=loop,1,9,1,1%>  \n"));
    leave(memo("Urllist"));
    EXPECT_EQ(memo("Urllist")->toPlainText(), QStringLiteral("http://x.example/<%s=loop,1,9,1,1%>"));
    EXPECT_TRUE(prompts.boxes.isEmpty());

    // A misused tag: the message, the focus back and the faulty span selected; the rule still saves.
    retype(memo("RLlist"), QStringLiteral("<div><%content%><%var%></div>"));
    leave(memo("RLlist"));
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("规则标记使用错误，请修改"));
    EXPECT_EQ(QApplication::focusWidget(), memo("RLlist"));
    EXPECT_FALSE(memo("RLlist")->textCursor().selectedText().isEmpty());
    EXPECT_TRUE(QStringLiteral("<%content%><%var%>").contains(memo("RLlist")->textCursor().selectedText()));
    // Told once: leaving again with the same text goes on, and the rule saves.
    click(window->applyButton());
    EXPECT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(stored("RLlist"), QStringLiteral("<div><%content%><%var%></div>"));
    EXPECT_EQ(stored("Urllist"), QStringLiteral("http://x.example/<%s=loop,1,9,1,1%>"));

    // "网址合成" pasted with three lines keeps the first, trimmed.
    auto *urlfile = memo("Urlfile");
    urlfile->setFocus();
    urlfile->insertPlainText(QStringLiteral(" http://a/<%fileid%> \nhttp://b\nhttp://c"));
    leave(urlfile);
    EXPECT_EQ(urlfile->toPlainText(), QStringLiteral("http://a/<%fileid%>"));

    // Ctrl+A selects a whole memo.
    memo("RLlisttitle")->setFocus();
    QTest::keyClick(memo("RLlisttitle"), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo("RLlisttitle")->textCursor().selectedText(), ListRule);
}

// A new rule is ready to collect: titles of 0 to 200 characters and links of "href" and "src" made
// absolute. However its fields stand, it can go again at once: clicking the tree runs no field's check.
TEST_F(CollectionRuleEditorTest, ANewRuleWorksAsItIsMadeAndCanBeDeletedAtOnce)
{
    open();
    EXPECT_FALSE(window->applyButton()->isEnabled()) << "nothing edited yet";
    click(field<QToolButton>("btn_addcj"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // the new caption's edit
    const QString id = window->shownId();
    ASSERT_FALSE(id.isEmpty());
    ASSERT_NE(id, QStringLiteral("5"));
    EXPECT_EQ(stored("len_t", id.toInt()), QStringLiteral("0"));
    EXPECT_EQ(stored("lentl", id.toInt()), QStringLiteral("200"));
    showPage("pagecontrol", QStringLiteral("基本设置"));
    EXPECT_EQ(memo("urlattr")->toPlainText(), QStringLiteral("href\nsrc"));

    // The required field emptied, then the rule deleted from the tree with Alt+Del: one question, whose
    // Enter answers No, and no word from the emptied field.
    retype(memo("urlattr"), QString());
    QTreeWidgetItem *node = FindTreeNodeById(id, window->tree());
    clickCell(window->tree(), window->tree()->indexFromItem(node));
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), window->tree());
    EXPECT_TRUE(prompts.boxes.isEmpty());
    prompts.answers = {Prompts::Yes};
    QTest::keyClick(window->tree(), Qt::Key_Delete, Qt::AltModifier);
    QTest::qWait(20);
    ASSERT_EQ(messages(), QStringList{QStringLiteral("是否要删除？")});
    EXPECT_EQ(prompts.boxes[0].defaultButton, Prompts::No);
    EXPECT_EQ(
        folder.value(folder.baseDb(), QStringLiteral("select count(*) from rule_c where id=") + id).toInt(),
        0);
    EXPECT_EQ(FindTreeNodeById(id, window->tree()), nullptr);
    EXPECT_NE(window->shownId(), id);

    // Leaving the field for another field still checks it.
    showRule(QStringLiteral("5"));
    showPage("pagecontrol", QStringLiteral("基本设置"));
    retype(memo("urlattr"), QString());
    leave(memo("urlattr"));
    EXPECT_EQ(messages().last(), QStringLiteral("HTMl网址标记属性名需要至少一个"));
}

TEST_F(CollectionRuleEditorTest, AnAutomaticListIsAppendedAsANewLine)
{
    open();
    showPage("pagecontrol", QStringLiteral("列表设置"));
    {
        ModalAnswer editor([](QWidget *dialog) {
            auto *text = child<QPlainTextEdit>(dialog, "content");
            QTest::keyClicks(text, QStringLiteral("https://c.example/p<%s=loop,1,9,1,1%>.html"));
            clickChild(dialog, "btn_ok");
        });
        click(field<QPushButton>("btn_autolist"));
    }
    EXPECT_EQ(
        memo("Urllist")->toPlainText(),
        QStringLiteral(
            "http://a.example/list\nhttp://b.example/list\nhttps://c.example/p<%s=loop,1,9,1,1%>.html"));
    // Cancelled: nothing appended.
    {
        ModalAnswer editor([](QWidget *dialog) { clickChild(dialog, "btn_cancel"); });
        click(field<QPushButton>("btn_autolist"));
    }
    EXPECT_EQ(memo("Urllist")->toPlainText().count(u'\n'), 2);
    click(window->okButton());
    EXPECT_EQ(
        stored("Urllist"),
        QStringLiteral(
            "http://a.example/list\r\nhttp://b.example/list\r\nhttps://c.example/p<%s=loop,1,9,1,1%>.html"));
}

TEST_F(CollectionRuleEditorTest, MultiLevelListPages)
{
    open();
    showPage("pagecontrol", QStringLiteral("列表设置"));
    showPage("pclist", QStringLiteral("多层列表"));
    auto *list = field<QListWidget>("Llistpages");
    auto *name = field<QLineEdit>("listpagename");
    auto *save = field<QPushButton>("btn_savelistpage");
    auto *remove = field<QPushButton>("btn_dellistpage");
    ASSERT_EQ(list->count(), 2);
    EXPECT_FALSE(field<QWidget>("panlistpage")->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    // The first of two pages: its fields; only the last can be deleted.
    clickItem(list, 0);
    EXPECT_TRUE(field<QWidget>("panlistpage")->isEnabled());
    EXPECT_EQ(name->text(), QStringLiteral("栏目页"));
    EXPECT_EQ(field<RadioGroupField>("listpagesort")->index(), 1);
    EXPECT_EQ(field<WideNumberEdit>("listpagenum")->text(), QStringLiteral("3"));
    EXPECT_EQ(memo("listpagerange")->toPlainText(), QStringLiteral("<ul><%content%></ul>"));
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    clickItem(list, 1);
    EXPECT_TRUE(remove->isEnabled());

    // Edits dropped by switching pages; the name's typing filter and its length.
    retype(memo("listpagefx"), QStringLiteral("改了没存"));
    clickItem(list, 0);
    clickItem(list, 1);
    EXPECT_EQ(memo("listpagefx")->toPlainText(), QStringLiteral("<b><%fileid%></b>"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("a\""));
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("名称不能含有“< > [ ] = / @ % ' \"”等符号"));
    EXPECT_EQ(name->text(), QString());
    name->insert(QString(21, u'页'));
    EXPECT_EQ(name->text(), QString(20, u'页'));

    // An empty name is refused and clears CjSaveOk; a leading blank is checked without it, stored with it.
    retype(name, QStringLiteral("   "));
    click(save);
    EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("页面名称不能为空"));
    EXPECT_FALSE(CjSaveOk);
    retype(name, QStringLiteral("栏目页"));
    click(save);
    EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("页面名称重复，请修改"));
    retype(name, QStringLiteral(" 详情列表"));
    retype(memo("listpageurl"), QStringLiteral("http://d/<%fileid%>"));
    click(save);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral(" 详情列表"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(window->applyButton()->hasFocus());

    // A new page: "新列表页" + the smallest free number, selected; then deleted again (it is the last).
    click(field<QPushButton>("btn_addlistpage"));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(name->text(), QStringLiteral("新列表页1"));
    click(remove);
    EXPECT_EQ(list->count(), 2);

    // The row gets the pages when the rule is saved.
    click(window->applyButton());
    QList<TListPage> pages;
    ASSERT_TRUE(PageConfig::ParseListPages(JsonText::readText(storedConfigs(), "mlistpages"), &pages));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1].name, QStringLiteral(" 详情列表"));
    EXPECT_EQ(pages[1].url, QStringLiteral("http://d/<%fileid%>"));
    EXPECT_EQ(pages[1].fx, QStringLiteral("<b><%fileid%></b>"));
}

TEST_F(CollectionRuleEditorTest, OkDeletesTheUnpublishedRowsOfRulesWhoseListChangedAndWasSaved)
{
    const QString all = QStringLiteral("新闻未发 新闻已发 图片未发");
    const struct
    {
        const char *what;
        std::function<void()> change;
        const char *left;
    } cases[] = {
        {"nothing changed", [] {}, "新闻未发 新闻已发 图片未发"},
        {"list analysis rule", [this] { retype(memo("RLlisttitle"), QStringLiteral("<p><%fileid%></p>")); },
         "新闻已发 图片未发"},
        {"main list order", [this] { click(field<RadioGroupField>("sort")->button(2)); },
         "新闻已发 图片未发"},
        {"title length only", [this] { retype(field<WideNumberEdit>("lentl"), QStringLiteral("60")); },
         "新闻未发 新闻已发 图片未发"},
        {"another rule loaded", [this] { showRule(QStringLiteral("6")); }, "新闻未发 新闻已发 图片未发"},
        {"changed, applied, then another rule",
         [this] {
             retype(memo("Urllist"), QStringLiteral("http://z.example/"));
             click(window->applyButton());
             showRule(QStringLiteral("6"));
         },
         "新闻已发 图片未发"},
        {"a list level saved",
         [this] {
             showPage("pagecontrol", QStringLiteral("列表设置"));
             showPage("pclist", QStringLiteral("多层列表"));
             clickItem(field<QListWidget>("Llistpages"), 0);
             retype(memo("listpagerange"), QStringLiteral("<ol><%content%></ol>"));
             click(field<QPushButton>("btn_savelistpage"));
         },
         "新闻已发 图片未发"},
        {"a list level edited, not saved",
         [this] {
             showPage("pagecontrol", QStringLiteral("列表设置"));
             showPage("pclist", QStringLiteral("多层列表"));
             clickItem(field<QListWidget>("Llistpages"), 0);
             retype(memo("listpagerange"), QStringLiteral("<ol><%content%></ol>"));
         },
         "新闻未发 新闻已发 图片未发"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(folder.exec(
            folder.dataDb(), QStringLiteral("delete from list; insert into list(planid,title,postflag) values"
                                            "(10,'新闻未发',0),(10,'新闻已发',1),(20,'图片未发',0)")));
        BaseSettings.reccj = 5;
        open();
        c.change();
        click(window->okButton());
        EXPECT_FALSE(window->isVisible()) << c.what;
        EXPECT_EQ(articles(), QString::fromUtf8(c.left)) << c.what;
    }
    Q_UNUSED(all);
}

TEST_F(CollectionRuleEditorTest, AChangeRefusedAndCancelledDeletesNothing)
{
    // The database refuses to save this rule.
    ASSERT_TRUE(
        folder.exec(folder.baseDb(),
                    QStringLiteral("create trigger refuse before update on rule_c when new.RLlisttitle like "
                                   "'%refused%' begin select raise(abort,'not allowed'); end")));
    open();
    retype(memo("RLlisttitle"), QStringLiteral("<a href=\"<%fileid%>\">refused</a>"));
    click(window->okButton());
    EXPECT_TRUE(window->isVisible());
    ASSERT_FALSE(prompts.boxes.isEmpty());
    EXPECT_TRUE(prompts.boxes.last().text.startsWith(QStringLiteral("采集规则保存失败：")))
        << qPrintable(prompts.boxes.last().text);
    EXPECT_FALSE(CjSaveOk);
    // The switch to another rule is refused as well.
    showRule(QStringLiteral("6"));
    EXPECT_EQ(window->shownId(), QStringLiteral("5"));
    click(window->cancelButton());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(articles(), QStringLiteral("新闻未发 新闻已发 图片未发"));
    EXPECT_EQ(stored("RLlisttitle"), ListRule);
}

TEST_F(CollectionRuleEditorTest, ClosingRemembersTheRuleAndReopensThePendingRows)
{
    runState().CurrentPlanId = QStringLiteral("10");
    open();
    showRule(QStringLiteral("6"));
    window->close();
    EXPECT_EQ(BaseSettings.reccj, 6);
    EXPECT_EQ(folder.value(folder.baseDb(), QStringLiteral("select reccj from base")).toInt(), 6);
    EXPECT_EQ(console.calls, (QStringList{QStringLiteral("close"), QStringLiteral("reload 10")}));

    // The editor as the menu opens it: one at a time, freed after it closed.
    console.calls.clear();
    QTimer::singleShot(0, [] {
        ASSERT_NE(TFrm_pz_cj::current(), nullptr);
        EXPECT_EQ(TFrm_pz_cj::current()->shownId(), QStringLiteral("6"));
        EXPECT_EQ(TFrm_pz_cj::showEditor(nullptr), QDialog::Rejected) << "a second one does not open";
        TFrm_pz_cj::current()->okButton()->click();
    });
    EXPECT_EQ(TFrm_pz_cj::showEditor(nullptr), QDialog::Accepted);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TFrm_pz_cj::current(), nullptr);
}

TEST_F(CollectionRuleEditorTest, BadStoredValuesOpenAndSave)
{
    // A page configuration that is no JSON: the default document is shown and saved, the rest saves too.
    BaseSettings.reccj = 6;
    open();
    EXPECT_EQ(window->CjPageConfig, PageConfig::DefaultDocument());
    retype(memo("Urllist"), QStringLiteral("http://d.example/"));
    click(window->okButton());
    EXPECT_EQ(stored("Urllist", 6), QStringLiteral("http://d.example/"));
    Json pages;
    ASSERT_TRUE(JsonText::parseObject(JsonText::readText(storedConfigs(6), "pageconfig"), &pages));
    EXPECT_EQ(pages, PageConfig::DefaultDocument());
    EXPECT_EQ(JsonText::readText(storedConfigs(6), "mlistpages"), QString()) << "no list pages: none";

    // A configs column of 2 MB opens and saves in reasonable time.
    QString big = configsWithLevels();
    Json configs;
    ASSERT_TRUE(JsonText::parse(big, &configs));
    configs["useragents"] = QString(2 * 1024 * 1024, u'A').toStdString();
    ASSERT_TRUE(folder.exec(
        folder.baseDb(),
        QStringLiteral("update rule_c set configs=%1 where id=5").arg(quoted(JsonText::write(configs)))));
    BaseSettings.reccj = 5;
    QElapsedTimer clock;
    clock.start();
    open();
    click(window->applyButton());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(JsonText::readText(storedConfigs(), "useragents").size(), 2 * 1024 * 1024);
}

TEST_F(CollectionRuleEditorTest, AnOlderRuleIsConvertedWhenShown)
{
    // No page configuration yet: the load builds one from the older columns, and the cleaning groups,
    // which named the list values without "列表", are written anew at once.
    ASSERT_TRUE(
        folder.exec(folder.baseDb(),
                    QStringLiteral("insert into rule_c(id,name,g_id,zhengliname,zhengliitem,configs) values"
                                   "(7,'旧规则',1,'组','<@组@><%~%><[标题]><%=%>x<%~%><@/组@>','{}')")));
    BaseSettings.reccj = 7;
    open();
    EXPECT_EQ(stored("zhengliitem", 7), QStringLiteral("<@组@><%~%><[列表标题]><%=%>x<%~%><@/组@>"));
    EXPECT_EQ(window->CjPageConfig, PageConfig::DefaultDocument());
    EXPECT_EQ(stored("configs", 7), QStringLiteral("{}")) << "the rest waits for a save";
    click(window->cancelButton());
    EXPECT_EQ(stored("zhengliitem", 7), QStringLiteral("<@组@><%~%><[列表标题]><%=%>x<%~%><@/组@>"));
}

TEST_F(CollectionRuleEditorTest, ADatabaseThatCannotBeReadShowsTheMessageAndNoWindow)
{
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("drop table glist")));
    EXPECT_EQ(TFrm_pz_cj::showEditor(nullptr), QDialog::Rejected);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("数据初始失败，请确认没有其他应用程序打开数据库！"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TFrm_pz_cj::current(), nullptr);
}
