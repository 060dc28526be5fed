// The option pages of the collection-rule editor ("基本设置" requests and code page, "数据分页",
// "文件下载", "访问设置") on a program folder of their own, driven with real clicks and keys: the paging
// modes, counters and owner page, the custom code page, the field checks on leaving and on saving, the
// login address, captured cookies and user agents.
#include "cjeditorfixture.h"

#include "gui/codepagechoice.h"
#include "gui/loginbrowser.h"
#include "gui/widenumberedit.h"
#include "windows/rulecj/cjfieldchecks.h"
#include "windows/rulecj/cjpaging.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

class CjOptionsTest : public CjEditorFixture
{
protected:
    void SetUp() override
    {
        CjEditorFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        Json configs = Json::object();
        configs["syncookies"] = true;
        configs["containheader"] = false;
        configs["useragents"] = "Agent/1\r\nAgent/2";
        configs["pageconfig"] = R"({"内容页":{"items":{"标题":null,"正文":{"mod":0,"issp":true}}},)"
                                R"("详情页":{"items":{"作者":null,"页码":{"mod":0,"issp":true}}}})";
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral(
                "insert into glist(g_id,g_name,g_type) values(1,'新闻组','cj');"
                "insert into rule_c(id,name,g_id,Urllist,urlattr,URLlogin,subpageflag,subpagestep,spfrompage,"
                "charset,usercodepage,filetype,lgcookies,configs) values"
                "(5,'新闻',1,'http://a.example/list'||char(13,10)||'http://b.example/',"
                "'href'||char(13,10)||'src','',2,999999999999999,'内容页',1,'936','jpg','',%1),"
                "(6,'图片',1,'http://c.example/','href','http://login.example/in',1,1,'',0,'','png',"
                "'sid=old',%1);"
                "insert into plan(id,name,rulecj) values(10,'新闻方案',5);")
                .arg(quoted(JsonText::write(configs)))));
        BaseSettings.reccj = 5;
    }

    QCheckBox *box(const char *name) { return field<QCheckBox>(name); }
    QLineEdit *line(const char *name) { return field<QLineEdit>(name); }
    // Opens the drop-down and clicks the entry with that text, as the user picks it.
    void pick(QComboBox *combo, const QString &text)
    {
        combo->showPopup();
        QTest::qWait(10);
        QAbstractItemView *view = combo->view();
        const int row = combo->findText(text);
        ASSERT_GE(row, 0) << qPrintable(text);
        view->scrollTo(view->model()->index(row, 0));
        QTest::qWait(10); // the list scrolls before the entry can be clicked
        clickCell(view, view->model()->index(row, 0));
        QTest::qWait(10);
        ASSERT_EQ(combo->currentText(), text);
    }
    QStringList entries(QComboBox *combo)
    {
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown.append(combo->itemText(i));
        return shown;
    }
    QWidget *currentPaging() { return field<QTabWidget>("pcsubpage")->currentWidget(); }
};

} // namespace

TEST_F(CjOptionsTest, PagingModesCountersAndTheirOwnerPage)
{
    open();
    showPage("pagecontrol", QStringLiteral("数据分页"));
    EXPECT_EQ(currentPaging(), window->page(CjPage::PagingLogic));
    EXPECT_TRUE(box("subpageflag2")->isChecked());
    EXPECT_FALSE(box("subpageflag1")->isChecked());
    EXPECT_EQ(field<WideNumberEdit>("subpagestep")->text(), QStringLiteral("999999999999999"));

    // Checking "使用采集方式" clears "使用逻辑方式": the column holds 1.
    showPage("pcsubpage", QStringLiteral("采集方式"));
    click(box("subpageflag1"));
    EXPECT_FALSE(box("subpageflag2")->isChecked());
    EXPECT_TRUE(window->applyButton()->isEnabled());
    click(window->applyButton());
    EXPECT_EQ(stored("subpageflag"), QStringLiteral("1"));
    EXPECT_EQ(stored("subpagestep"), QStringLiteral("999999999999999")) << "15 digits untouched";
    click(box("subpageflag1"));
    click(window->applyButton());
    EXPECT_EQ(stored("subpageflag"), QStringLiteral("0"));

    // A rule in collect mode shows that sub-page.
    showRule(QStringLiteral("6"));
    EXPECT_EQ(currentPaging(), window->page(CjPage::PagingCollect));
    showRule(QStringLiteral("5"));
    EXPECT_EQ(currentPaging(), window->page(CjPage::PagingLogic));

    // The counters: zero padding kept, letters never typed, a pasted text that is no number becomes "1".
    showPage("pcsubpage", QStringLiteral("逻辑方式"));
    retype(line("subpagestart"), QStringLiteral("01"));
    leave(line("subpagestart"));
    EXPECT_EQ(line("subpagestart")->text(), QStringLiteral("01"));
    line("subpageend")->setFocus();
    QTest::keyClicks(line("subpageend"), QStringLiteral("a1"));
    EXPECT_EQ(line("subpageend")->text(), QStringLiteral("1"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    QTest::keyClick(line("subpageend"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line("subpageend"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line("subpageend")->text(), QStringLiteral("x"));
    newBoxes();
    leave(line("subpageend"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("此处必须填写数字")});
    EXPECT_EQ(line("subpageend")->text(), QStringLiteral("1"));
    EXPECT_TRUE(line("subpageend")->hasFocus());

    // A 15-digit step typed in round-trips; the step marks the list changed.
    EXPECT_FALSE(window->listChanges().pending());
    retype(field<WideNumberEdit>("subpagestep"), QStringLiteral("123456789012345"));
    EXPECT_TRUE(window->listChanges().pending());
    click(window->applyButton());
    EXPECT_EQ(stored("subpagestep"), QStringLiteral("123456789012345"));
    EXPECT_EQ(stored("subpagestart"), QStringLiteral("01"));
    EXPECT_EQ(stored("subpageend"), QStringLiteral("1"));

    // The owner page: the names of the rule's pages, refilled whenever the list opens; one choice shows in
    // both drop-downs and marks that page when the rule is saved.
    auto *owner = field<QComboBox>("spfrompage2");
    EXPECT_EQ(owner->currentText(), QStringLiteral("内容页"));
    window->CjPageConfig["新页"] = Json::object();
    pick(owner, QStringLiteral("详情页"));
    EXPECT_EQ(entries(owner).join(u' '), QStringLiteral("内容页 详情页 新页"));
    EXPECT_EQ(field<QComboBox>("spfrompage1")->currentText(), QStringLiteral("详情页"));
    click(window->applyButton());
    EXPECT_EQ(stored("spfrompage"), QStringLiteral("详情页"));
    EXPECT_EQ(storedPages()["详情页"]["isspparent"], true);
    EXPECT_EQ(storedPages()["内容页"]["isspparent"], false);

    // The collect mode's rules: a misused tag is told with its span selected, the rule stays fine; a
    // sound rule is trimmed; the template keeps its first line.
    showPage("pcsubpage", QStringLiteral("采集方式"));
    retype(memo("RLpage"), QStringLiteral("<div><%content%><%var%></div>"));
    leave(memo("RLpage"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("规则标记使用错误，请修改")});
    EXPECT_TRUE(memo("RLpage")->textCursor().hasSelection());
    EXPECT_TRUE(CjSaveOk);
    retype(memo("RLpageurl"), QStringLiteral("  <a href=\"<%fileid%>\">  \n"));
    leave(memo("RLpageurl"));
    EXPECT_EQ(memo("RLpageurl")->toPlainText(), QStringLiteral("<a href=\"<%fileid%>\">"));
    retype(memo("URLpage"), QStringLiteral(" p<%fileid%> \nsecond"));
    leave(memo("URLpage"));
    EXPECT_EQ(memo("URLpage")->toPlainText(), QStringLiteral("p<%fileid%>"));
    EXPECT_TRUE(newBoxes().isEmpty());
}

TEST_F(CjOptionsTest, TheCustomCodePage)
{
    open();
    auto *charset = field<QComboBox>("charset");
    auto *panel = field<QWidget>("PanUser");
    auto *custom = line("usercodepage");
    EXPECT_EQ(charset->currentText(), QStringLiteral("用户自定义..."));
    EXPECT_EQ(charset->count(), 82);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(custom->text(), QStringLiteral("936"));
    click(field<QPushButton>("btn_testcp"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("编码(codepage)值可用")});

    // Another entry hides the panel; choosing "用户自定义..." again shows the stored number.
    click(window->applyButton());
    pick(charset, QStringLiteral("UTF-8"));
    EXPECT_EQ(charset->currentText(), QStringLiteral("UTF-8"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(window->applyButton()->isEnabled());
    pick(charset, QStringLiteral("用户自定义..."));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(custom->text(), QStringLiteral("936"));

    // A number the code-page layer cannot serve; leaving stores it alone at once, other edits stay pending.
    retype(memo("ljxzlw"), QStringLiteral("mailto:"));
    retype(custom, QStringLiteral("12345"));
    click(field<QPushButton>("btn_testcp"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("无效的编码值(codepage)")});
    EXPECT_EQ(stored("usercodepage"), QStringLiteral("12345"));
    EXPECT_EQ(stored("ljxzlw"), QString());

    // No number: told, not saved as fine, stored all the same; the field at most 9 characters.
    retype(custom, QStringLiteral("abc"));
    leave(custom);
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("自定义CodePage应填写数字")});
    EXPECT_FALSE(CjSaveOk);
    EXPECT_TRUE(custom->hasFocus());
    EXPECT_EQ(custom->selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(stored("usercodepage"), QStringLiteral("abc"));
    retype(custom, QStringLiteral("99999999999"));
    EXPECT_EQ(custom->text(), QStringLiteral("999999999"));
    click(field<QPushButton>("btn_testcp"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("无效的编码值(codepage)")});
    click(window->okButton());
    EXPECT_EQ(stored("usercodepage"), QStringLiteral("999999999"));
    EXPECT_EQ(stored("charset"), QStringLiteral("1"));
    EXPECT_EQ(stored("ljxzlw"), QStringLiteral("mailto:"));
}

TEST_F(CjOptionsTest, FieldChecksOnLeavingAndOnSaving)
{
    open();
    // Leaving: a wrong extension is told with the text selected and the rule not fine; "jpg" passes.
    showPage("pagecontrol", QStringLiteral("文件下载"));
    retype(memo("filetype"), QStringLiteral(".jpg\n\n gif "));
    leave(memo("filetype"));
    EXPECT_EQ(newBoxes(), QStringList{FileExtensionFault});
    EXPECT_FALSE(CjSaveOk);
    EXPECT_TRUE(memo("filetype")->hasFocus());
    EXPECT_EQ(memo("filetype")->textCursor().selectedText(), QStringLiteral(".jpg\u2029gif"));
    retype(memo("filetype"), QStringLiteral("jpg"));
    leave(memo("filetype"));
    EXPECT_TRUE(newBoxes().isEmpty());

    // File attributes: a blank at a line's end, or U+3000, is refused; empty passes while downloading is off.
    retype(memo("filedownsign"), QStringLiteral("src "));
    leave(memo("filedownsign"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("属性名不能有空格")});
    retype(memo("filedownsign"), QStringLiteral("src") + QChar(0x3000));
    leave(memo("filedownsign"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("属性名不能有空格")});
    retype(memo("filedownsign"), QString());
    leave(memo("filedownsign"));
    EXPECT_TRUE(newBoxes().isEmpty());
    EXPECT_TRUE(CjSaveOk) << "the check of the file attributes starts by setting it";

    // Saving with downloading on and no file attribute: the page shown, the message, nothing posted.
    click(box("down"));
    showPage("pagecontrol", QStringLiteral("基本设置"));
    retype(memo("ljxzlw"), QStringLiteral("  javascript: \n\n"));
    leave(memo("ljxzlw"));
    EXPECT_EQ(memo("ljxzlw")->toPlainText(), QStringLiteral("javascript:"));
    click(window->applyButton());
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("启用下载时，HTMl文件标记属性名需要至少一个")});
    EXPECT_EQ(field<QTabWidget>("pagecontrol")->currentWidget(), window->page(CjPage::Download));
    EXPECT_TRUE(memo("filedownsign")->hasFocus());
    EXPECT_FALSE(CjSaveOk);
    EXPECT_EQ(stored("ljxzlw"), QString());
    EXPECT_EQ(stored("down"), QStringLiteral("0"));

    // A stored extension nobody touched is checked by the save too; the attribute list must not be empty.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("update rule_c set filetype='.png' where id=6")));
    retype(memo("filedownsign"), QStringLiteral("src\n\ndata-src"));
    click(window->applyButton());
    EXPECT_TRUE(newBoxes().isEmpty());
    EXPECT_EQ(stored("filedownsign"), QStringLiteral("src\r\ndata-src"));
    EXPECT_EQ(stored("ljxzlw"), QStringLiteral("javascript:"));
    showRule(QStringLiteral("6"));
    EXPECT_TRUE(newBoxes().isEmpty());
    EXPECT_EQ(window->shownId(), QStringLiteral("6"));
    showPage("pagecontrol", QStringLiteral("基本设置"));
    EXPECT_FALSE(window->applyButton()->isEnabled()) << "nothing edited: nothing to apply";
    click(window->okButton()); // the save checks what is stored; the window stays open
    EXPECT_EQ(newBoxes(), QStringList{FileExtensionFault});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(field<QTabWidget>("pagecontrol")->currentWidget(), window->page(CjPage::Download));
    EXPECT_TRUE(memo("filetype")->hasFocus());
    EXPECT_EQ(memo("filetype")->textCursor().selectedText(), QStringLiteral(".png"));

    retype(memo("filetype"), QStringLiteral("png"));
    showPage("pagecontrol", QStringLiteral("基本设置"));
    retype(memo("urlattr"), QStringLiteral(" \n "));
    leave(memo("urlattr"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("HTMl网址标记属性名需要至少一个")});
    click(window->applyButton()); // leaving the field again: told again, and the press does nothing
    QTest::qWait(20);
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("HTMl网址标记属性名需要至少一个")});
    EXPECT_EQ(stored("filetype", 6), QStringLiteral(".png"));
}

TEST_F(CjOptionsTest, LoginAddressCookiesAndUserAgents)
{
    QList<LoginBrowserRequest> asked;
    std::optional<QString> captured = QStringLiteral("sid=new; user=alice");
    Installed opener(loginBrowserOpener(), [&](QWidget *owner, const LoginBrowserRequest &request) {
        EXPECT_EQ(owner, window.data());
        asked.append(request);
        return captured;
    });
    Installed agent(services().browserUserAgent, [] { return QStringLiteral("Browser Agent/1.0"); });
    open();
    showPage("pagecontrol", QStringLiteral("访问设置"));

    // No login address of its own: the first list address, as an edit of the row.
    EXPECT_EQ(memo("URLlogin")->toPlainText(), QStringLiteral("http://a.example/list"));
    EXPECT_EQ(stored("URLlogin"), QString());
    EXPECT_TRUE(box("syncookies")->isChecked());

    // "http://" is no login address.
    retype(memo("URLlogin"), QStringLiteral("http://"));
    click(field<QPushButton>("btn_getcookies"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("请填写正确登录网址")});
    EXPECT_TRUE(asked.isEmpty());

    // Captured cookies are written at once and alone; the rule's other edits stay pending.
    retype(memo("URLlogin"), QStringLiteral("http://a.example/login\nsecond line"));
    click(box("syncookies"));
    click(field<QPushButton>("btn_getcookies"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].url, QStringLiteral("http://a.example/login"));
    EXPECT_EQ(asked[0].kind, QStringLiteral("cj"));
    EXPECT_EQ(memo("lgcookies")->toPlainText(), QStringLiteral("sid=new; user=alice"));
    EXPECT_EQ(stored("lgcookies"), QStringLiteral("sid=new; user=alice"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("在此获取Cookies后请选择UserAgent为“本机IE”")});
    EXPECT_EQ(storedConfigs()["syncookies"], true);
    EXPECT_TRUE(window->listChanges().rules().contains(5));
    // Cancelled: nothing written, and the hint still stands for the cookies the field holds.
    captured = std::nullopt;
    click(field<QPushButton>("btn_getcookies"));
    EXPECT_EQ(stored("lgcookies"), QStringLiteral("sid=new; user=alice"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("在此获取Cookies后请选择UserAgent为“本机IE”")});
    // Confirmed with an empty box (a site that could not be reached): the cookies are emptied, no hint.
    captured = QString();
    click(field<QPushButton>("btn_getcookies"));
    EXPECT_EQ(stored("lgcookies"), QString());
    EXPECT_TRUE(memo("lgcookies")->toPlainText().isEmpty());
    EXPECT_TRUE(newBoxes().isEmpty());

    // The user agents: edited in place, added with Insert, deleted with Delete, the buttons append.
    auto *agents = field<QListWidget>("Luseragents");
    EXPECT_EQ(texts(agents), (QStringList{QStringLiteral("Agent/1"), QStringLiteral("Agent/2")}));
    doubleClickCell(agents, agents->model()->index(0, 0));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, agents);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Agent/0"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the line editor closes by a queued call
    clickItem(agents, 1);
    QTest::keyClick(agents, Qt::Key_Delete);
    QTest::keyClick(agents, Qt::Key_Insert);
    editor = QApplication::focusWidget();
    QTest::keyClicks(editor, QStringLiteral("  Typed/1 "));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    click(field<QPushButton>("btn_addua")); // an empty line, left empty
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    click(field<QPushButton>("btn_ieua"));
    click(field<QPushButton>("btn_ipad"));
    EXPECT_EQ(agents->item(agents->count() - 1)->text(), UserAgentPresets().last().agent);
    EXPECT_TRUE(agents->item(agents->count() - 1)->text().endsWith(u' '));
    // Leaving the list tidies it: no empty line, no blank at either end.
    QTest::qWait(20); // the list lays out its new lines and scrolls to the last
    // A line wider than the list is clicked near its start, where the user sees it.
    const QRect last = agents->visualItemRect(agents->item(agents->count() - 1));
    QTest::mouseClick(agents->viewport(), Qt::LeftButton, {}, QPoint(10, last.center().y()));
    ASSERT_TRUE(agents->hasFocus());
    click(memo("lgcookies"));
    EXPECT_EQ(texts(agents),
              (QStringList{QStringLiteral("Agent/0"), QStringLiteral("Typed/1"),
                           QStringLiteral("Browser Agent/1.0"), UserAgentPresets().last().agent.trimmed()}));
    click(window->applyButton());
    EXPECT_EQ(storedConfigs()["useragents"], "Agent/0\r\nTyped/1\r\nBrowser Agent/1.0\r\n" +
                                                 UserAgentPresets().last().agent.trimmed().toStdString());
    EXPECT_EQ(storedConfigs()["syncookies"], false);
    EXPECT_EQ(stored("URLlogin"), QStringLiteral("http://a.example/login"));

    // A rule with a login address of its own keeps it.
    showRule(QStringLiteral("6"));
    EXPECT_EQ(memo("URLlogin")->toPlainText(), QStringLiteral("http://login.example/in"));
}

TEST_F(CjOptionsTest, PicturesOfTheOptionPages)
{
    open();
    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    const QString prefix = QStringLiteral(OV_SCREENSHOT_DIR "/cjoptions-") + QGuiApplication::platformName();
    const struct
    {
        const char *page;
        const char *inner;
        const char *file;
    } pages[] = {
        {"基本设置", nullptr, "base"},
        {"数据分页", "逻辑方式", "paging-logic"},
        {"数据分页", "采集方式", "paging-collect"},
        {"文件下载", nullptr, "download"},
        {"访问设置", nullptr, "access"},
    };
    for (const auto &shot : pages) {
        showPage("pagecontrol", QString::fromUtf8(shot.page));
        if (shot.inner)
            showPage("pcsubpage", QString::fromUtf8(shot.inner));
        EXPECT_TRUE(window->grab().save(prefix + u'-' + QLatin1String(shot.file) + QStringLiteral(".png")));
    }
}
