// The publishing-rule editor on a program folder of its own, driven with real clicks and keys: its pages,
// loading, the save sequence with its checks, passwords, the parameter grid and the pages' interlocks.
#include "windows/rulepost/frm_pz_post.h"

#include "engine/text/json.h"
#include "gui/codepagechoice.h"
#include "gui/loginbrowser.h"
#include "gui/rowfields.h"
#include "gui/valuecombo.h"
#include "gui/widenumberedit.h"
#include "windows/ruleeditorfixture.h"
#include "windows/rulepost/paragrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QToolButton>

namespace {

// Drives the publishing-rule editor with clicks and keys and compares its fields with the
// rule_post table. SetUp seeds a well-filled rule 5 and a sparse rule 6; a test may alter a row,
// then open() loads rule 5 and showRule() switches. Some controls write their own column at once,
// while other edits wait for Btn_do or Btn_ok and are dropped by Btn_cancel, which stored() makes
// visible. Dialogs are answered by a ModalAnswer created before the click that opens them.
// Messages pile up in prompts.boxes, so a test clears it before checking a later step.
class PublishingRuleEditorTest : public RuleEditorTest<TFrm_pz_post>
{
protected:
    void SetUp() override
    {
        RuleEditorTest::SetUp();
        // Rule 5 has a parameter value with two blanks on each side, a configs key "extra" that
        // the page has no field for, and transmod 3 with its languages. Rule 6 has empty
        // TransLang, configs and parameters, proxy kind 2, and codepage 1 with 936 as the user's
        // own number. Tests further down rely on each of these.
        ASSERT_TRUE(sql(QStringLiteral(
            "insert into glist(g_id,g_name,g_type) values(1,'站点','post'),(2,'论坛','post'),(3,'站点','cj');"
            "insert into rule_post(id,name,g_id,URLpost,ptitle,pcontent,psurl,pfiles,paralist,paralistvalue,"
            "transmod,TransLang,configs,userlist,FTPserver,ftpisproxy,codepage,usercodepage) values"
            "(5,'文章站',1,'http://site.example/post.php','title','body','url','files',"
            "'tag'||char(13,10),'<@tag@>  新闻  <@/tag@>'||char(13,10),3,"
            "'{\"slang\":\"zh-CN\",\"dlang\":\"zh-TW\",\"items\":\"\"}',"
            "'{\"filesubpath\":\"<[time=yyyy/mm/]>\",\"syncookies\":true,\"useftps\":false,\"usesftp\":false,"
            "\"extra\":\"留下\"}',null,'ftp.example',0,65001,''),"
            "(6,'论坛帖',2,'http://bbs.example/post','subject','message','','','','',0,'',''"
            ",null,'',2,1,'936');")));
        BaseSettings.recpost = 5;
    }
};

} // namespace

TEST_F(PublishingRuleEditorTest, TheWindowItsPagesAndHelp)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("发布配置"));
    EXPECT_EQ(window->size(), QSize(834, 563));
    // The console gets exactly one call, made while the window opens. The cookie test compares the
    // same list at its end, so no later step there may add another.
    EXPECT_EQ(console.calls, QStringList{QStringLiteral("close")});
    EXPECT_EQ(field<QLabel>("DBname")->text(), QStringLiteral("文章站"));
    EXPECT_EQ(field<QToolButton>("btn_addpost")->text(), QStringLiteral("新建规则"));
    EXPECT_NE(window->findChild<RuleTree *>(QStringLiteral("T_post")), nullptr);

    QStringList captions;
    for (int i = 0; i < window->pageControl()->count(); ++i)
        captions << window->pageControl()->tabText(i);
    // Joining the captions checks their number, order and spelling in one comparison.
    EXPECT_EQ(captions.join(u' '), QStringLiteral("基本设置 发布项 帐号密码 语言翻译 文件 模拟发布"));
    screenshots(QStringLiteral("frm_pz_post"));
}

// Looking is no edit: every page shown with a click on its tab and left again (which hides its fields,
// boxes and lists with it) leaves "应用" waiting for an edit.
TEST_F(PublishingRuleEditorTest, WalkingThePagesIsNoEdit)
{
    open();
    QTabWidget *pages = window->pageControl();
    QStringList walk;
    // Starts at 1 because page 0 is already on show, and page 0 is added at the end. With six
    // pages the walk is 1, 2, 3, 4, 5, 0, so each page is entered once and left again or, for the
    // last, returned to.
    for (int i = 1; i < pages->count(); ++i)
        walk << pages->tabText(i);
    walk << pages->tabText(0);
    for (const QString &caption : std::as_const(walk)) {
        ASSERT_TRUE(clickTab(pages, caption)) << caption.toStdString();
        // Checked after every tab, so that a failure names the page whose showing or hiding
        // counted as an edit.
        EXPECT_FALSE(window->applyButton()->isEnabled()) << caption.toStdString();
    }
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(PublishingRuleEditorTest, ListsAndHelpIcons)
{
    open();
    auto *charsetcp = field<CodePageBox>("charsetcp");
    ASSERT_EQ(charsetcp->count(), 81);
    EXPECT_EQ(charsetcp->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(charsetcp->itemText(80), QStringLiteral("用户自定义..."));
    auto *isproxy = field<ValueCombo>("isproxy");
    QStringList kinds;
    // Pairs each caption with its stored value, because position and value differ: the fifth
    // entry, at index 4, stands for 5.
    for (int i = 0; i < isproxy->count(); ++i)
        kinds << isproxy->itemText(i) + u'=' + isproxy->valueAt(i).toString();
    EXPECT_EQ(kinds.join(u' '), QStringLiteral("不使用=0 USER@HOST=1 站点=2 打开=3 透明=5"));
    EXPECT_EQ(field<QComboBox>("sourcelang")->count(), 81);
    EXPECT_EQ(field<QComboBox>("destlang")->count(), 82);
    EXPECT_EQ(field<QComboBox>("sourcelang_yd")->itemText(1), QStringLiteral("中文"));

    const struct
    {
        const char *page;
        const char *icon;
        const char *title;
    } helps[] = {
        {"基本设置", "Image1", "帮助：发布配置-检查网址"},
        {"基本设置", "Image4", "帮助：发布设置-发布网址"},
        {"基本设置", "Image2", "帮助：发布设置-回复"},
        {"发布项", "Image3", "帮助：发布设置-发布项"},
        {"发布项", "Image5", "帮助：发布配置-参数取值"},
        {"帐号密码", "Image9", "帮助：发布配置-帐号密码队列"},
        {"语言翻译", "Image13", "帮助：发布配置-翻译对象参数表"},
        {"文件", "Image6", "帮助：发布配置-文件设置"},
        {"模拟发布", "Image8", "帮助：发布配置-模拟发布"},
        {"模拟发布", "Image7", "帮助：发布配置-来源网址"},
        {"模拟发布", "Image12", "帮助：发布配置-发布成功特征码"},
    };
    for (const auto &help : helps) {
        showPage(QString::fromUtf8(help.page));
        click(field<QToolButton>(help.icon));
        ASSERT_NE(TFrm_help::current(), nullptr) << help.icon;
        EXPECT_EQ(TFrm_help::current()->title(), QString::fromUtf8(help.title));
        EXPECT_FALSE(TFrm_help::current()->text().isEmpty());
    }
    // Refers to the last row of the table, whose help is still current after the loop.
    EXPECT_TRUE(TFrm_help::current()->text().contains(QStringLiteral("发布成功特征代码")));
}

TEST_F(PublishingRuleEditorTest, LoadsTheRowIntoItsPages)
{
    open();
    EXPECT_EQ(field<QPlainTextEdit>("URLpost")->toPlainText(),
              QStringLiteral("http://site.example/post.php"));
    EXPECT_EQ(field<QLineEdit>("ptitle")->text(), QStringLiteral("title"));
    auto *grid = field<ParaGrid>("paralist");
    ASSERT_EQ(grid->rowCount(), 1);
    // The value is taken from between <@tag@> and <@/tag@> with its blanks; trimming it on loading
    // would change what is saved back.
    EXPECT_EQ(grid->cellText(0, ParaGrid::ValueColumn), QStringLiteral("  新闻  "));
    EXPECT_EQ(grid->cellText(0, ParaGrid::NumberColumn), QStringLiteral("1"));
    EXPECT_EQ(field<QLineEdit>("filesubpath")->text(), QStringLiteral("<[time=yyyy/mm/]>"));
    EXPECT_TRUE(field<QCheckBox>("cbsyncookies")->isChecked());
    // isHidden() reads the widget's own flag. isVisible() is also false while a parent page is not
    // shown, so the panels below are tested with it only after their page has been brought up.
    EXPECT_TRUE(field<QWidget>("PanUser")->isHidden());
    showPage(QStringLiteral("语言翻译"));
    EXPECT_TRUE(field<QWidget>("pan_ov")->isVisible());
    EXPECT_FALSE(field<QWidget>("pan_gg")->isVisible());
    EXPECT_EQ(field<QComboBox>("sourcelang_ov")->currentText(), QStringLiteral("中文(简体)"));
    EXPECT_EQ(field<QComboBox>("destlang_ov")->currentText(), QStringLiteral("中文(繁体)"));
    EXPECT_TRUE(field<QComboBox>("destlang_ov")->isEnabled());
    EXPECT_FALSE(field<QLineEdit>("proxyurl")->isEnabled());

    // A Google rule without TransLang, a user-defined code page, an FTP proxy, and no configs at all.
    showRule(QStringLiteral("6"));
    EXPECT_EQ(window->shownId(), QStringLiteral("6"));
    EXPECT_TRUE(field<QWidget>("pan_gg")->isVisible());
    // An empty TransLang selects nothing in either list, and without a source language the target
    // list is disabled.
    EXPECT_EQ(field<QComboBox>("sourcelang")->currentText(), QString());
    EXPECT_EQ(field<QComboBox>("destlang")->currentText(), QString());
    EXPECT_FALSE(field<QComboBox>("destlang")->isEnabled());
    EXPECT_FALSE(field<QWidget>("PanUser")->isHidden());
    EXPECT_EQ(field<QLineEdit>("usercodepage")->text(), QStringLiteral("936"));
    // Proxy kind 2 enables the address field, which was disabled for rule 5 with kind 0.
    EXPECT_TRUE(field<QLineEdit>("proxyurl")->isEnabled());
    EXPECT_EQ(field<QLineEdit>("filesubpath")->text(), QString());
    EXPECT_EQ(field<ParaGrid>("paralist")->rowCount(), 0);
}

TEST_F(PublishingRuleEditorTest, ARowWithRepliesAndSimulatedPostingLoadsWithTheReply)
{
    // Sets both switches, which exclude each other in the window, and empties configs so that the
    // folder has to come from ymupdir. On loading the reply wins, and 3 becomes the yyyy/mm/dd/
    // template.
    ASSERT_TRUE(
        sql(QStringLiteral("update rule_post set isreply=1,isloginpost=1,configs='',ymupdir=3 where id=5")));
    open();
    EXPECT_TRUE(field<QCheckBox>("isreply")->isChecked());
    EXPECT_FALSE(field<QCheckBox>("isloginpost")->isChecked());
    EXPECT_TRUE(field<QPlainTextEdit>("URLreply")->isEnabled());
    EXPECT_FALSE(field<QPlainTextEdit>("postaddurl")->isEnabled());
    EXPECT_EQ(field<QLineEdit>("filesubpath")->text(), QStringLiteral("<[time=yyyy/mm/dd/]>"))
        << "the old column";

    // Each switch turns the other off, and the fields follow.
    showPage(QStringLiteral("模拟发布"));
    // The page has to be shown before its box can be clicked. One click changes three things: the
    // other switch goes off, the login fields open and the reply address closes.
    click(field<QCheckBox>("isloginpost"));
    EXPECT_FALSE(field<QCheckBox>("isreply")->isChecked());
    EXPECT_TRUE(field<QPlainTextEdit>("postaddurl")->isEnabled());
    EXPECT_TRUE(field<QPlainTextEdit>("postreferer")->isEnabled());
    EXPECT_FALSE(field<QPlainTextEdit>("URLreply")->isEnabled());
    showPage(QStringLiteral("基本设置"));
    click(field<QCheckBox>("isreply"));
    EXPECT_FALSE(field<QCheckBox>("isloginpost")->isChecked());
    EXPECT_FALSE(field<QPlainTextEdit>("postaddurl")->isEnabled());
    EXPECT_FALSE(field<QPlainTextEdit>("postcookies")->isEnabled());
    click(field<QPushButton>("Btn_do"));
    EXPECT_EQ(stored("rule_post", "isreply", 5).toInt(), 1);
    EXPECT_EQ(stored("rule_post", "isloginpost", 5).toInt(), 0);
    // The column is parsed and written out again before the comparison; if parsing failed, configs
    // would stay empty and the test would fail. The save has moved the path derived from ymupdir
    // into configs and added the three switches as false.
    EXPECT_EQ(JsonText::write([&] {
                  Json configs;
                  JsonText::parse(stored("rule_post", "configs", 5).toString(), &configs);
                  return configs;
              }()),
              QStringLiteral(R"({"filesubpath":"<[time=yyyy/mm/dd/]>","syncookies":false,"useftps":false,)"
                             R"("usesftp":false})"));
}

TEST_F(PublishingRuleEditorTest, ApplySavesTheEditsTheConfigsAndTheLanguages)
{
    open();
    retype(field<QPlainTextEdit>("URLchk"), QStringLiteral("http://site.example/check.php?t="));
    // The tag lands behind the typed address, where the caret is after retype(), so the button has
    // to be pressed after the typing.
    click(field<QToolButton>("TB1"));
    // The number is larger than 2147483647, the limit of a signed 32-bit integer, so it has to be
    // read back with toLongLong().
    retype(field<WideNumberEdit>("Lencl"), QStringLiteral("9999999999"));
    showPage(QStringLiteral("文件"));
    click(field<QCheckBox>("cbuseftps"));
    // The blanks around the path go at the save; the item tag inside it stays as typed.
    retype(field<QLineEdit>("filesubpath"), QStringLiteral("  files/<[分类]>  "));
    showPage(QStringLiteral("语言翻译"));
    retype(field<QPlainTextEdit>("TransParas"), QStringLiteral("  title \n\n body"));
    click(field<QPushButton>("Btn_do"));
    EXPECT_TRUE(prompts.boxes.isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_FALSE(field<QPushButton>("Btn_do")->isEnabled());

    EXPECT_EQ(stored("rule_post", "URLchk", 5).toString(),
              QStringLiteral("http://site.example/check.php?t=<%title%>"));
    EXPECT_EQ(stored("rule_post", "len_c_l", 5).toLongLong(), 9999999999);
    EXPECT_EQ(stored("rule_post", "TransParas", 5).toString(), QStringLiteral("title\r\nbody"));
    // Only useftps and filesubpath differ from the seed. The key "extra" survives, so the save
    // changes the loaded object and does not build a new one from the fields.
    EXPECT_EQ(
        stored("rule_post", "configs", 5).toString(),
        QStringLiteral(R"({"filesubpath":"files/<[分类]>","syncookies":true,"useftps":true,"usesftp":false,)"
                       R"("extra":"留下"})"));
    EXPECT_EQ(stored("rule_post", "TransLang", 5).toString(),
              QStringLiteral(R"({"slang":"zh-CN","dlang":"zh-TW","items":""})"));
    // No parameter was edited, and the value comes back with its blanks: the tidying applied to
    // TransParas does not reach the grid's values.
    EXPECT_EQ(stored("rule_post", "paralistvalue", 5).toString(),
              QStringLiteral("<@tag@>  新闻  <@/tag@>\r\n"));
    EXPECT_EQ(stored("rule_post", "URLpost", 5).toString(), QStringLiteral("http://site.example/post.php"))
        << "untouched";
}

TEST_F(PublishingRuleEditorTest, ARefusedParameterNamePutsTheStoredOneBackAndKeepsTheRule)
{
    open();
    showPage(QStringLiteral("发布项"));
    auto *ptitle = field<QLineEdit>("ptitle");
    retype(ptitle, QStringLiteral("ti<tle"));
    // The check runs when the field loses the focus. It reports the sign, restores the stored name
    // and takes the focus back.
    leave(ptitle);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("名称不能含有“< > = / @ % ' ”等符号")});
    EXPECT_EQ(ptitle->text(), QStringLiteral("title"));
    EXPECT_EQ(QApplication::focusWidget(), ptitle);

    // The save checks the fields again: "确定" keeps the window open and the tree keeps the rule.
    prompts.boxes.clear();
    auto *pfiles = field<QLineEdit>("pfiles");
    pfiles->setFocus();
    // End puts the caret behind "files", so the name becomes "files%". The field is not left by
    // hand: choosing another rule triggers the check, which keeps rule 5 on show and restores the
    // name.
    QTest::keyClick(pfiles, Qt::Key_End);
    typeText(pfiles, QStringLiteral("%"));
    showRule(QStringLiteral("6"));
    EXPECT_EQ(window->shownId(), QStringLiteral("5"));
    EXPECT_EQ(pfiles->text(), QStringLiteral("files"));
    // Here Btn_ok is pressed with the refused name still in the field. The window has to stay open
    // and the column has to keep "body".
    retype(field<QLineEdit>("pcontent"), QStringLiteral("bo=dy"));
    click(field<QPushButton>("Btn_ok"));
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    // Two refusals may have been collected since the list was cleared, so the test looks for the
    // text and does not compare the whole list.
    EXPECT_TRUE(messages().contains(QStringLiteral("名称不能含有“< > = / @ % ' ”等符号")));
    EXPECT_EQ(stored("rule_post", "pcontent", 5).toString(), QStringLiteral("body"));
}

TEST_F(PublishingRuleEditorTest, TheParameterGridIsEditedAndSavedByItsButtons)
{
    open();
    showPage(QStringLiteral("发布项"));
    auto *grid = field<ParaGrid>("paralist");
    click(field<QPushButton>("btn_paraadd"));
    ASSERT_EQ(grid->rowCount(), 2);
    // The number column counts from 1 while rows are indexed from 0, so the row at index 1 shows
    // 2.
    EXPECT_EQ(grid->cellText(1, ParaGrid::NumberColumn), QStringLiteral("2"));
    // The comma is among the refused signs. The new row had no name before, so the cell falls back
    // to empty and not to the typed text.
    editCell(grid, grid->model()->index(1, ParaGrid::NameColumn), QStringLiteral("a,b"));
    QTest::qWait(20);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("参数名不能含有“% < > = / \\ ' ,”等符号")});
    EXPECT_EQ(grid->cellText(1, ParaGrid::NameColumn), QString());
    editCell(grid, grid->model()->index(1, ParaGrid::NameColumn), QStringLiteral("author"));

    // The value comes from the parameter editor, through "..." of the cell's in-place editor.
    doubleClickCell(grid, grid->model()->index(1, ParaGrid::ValueColumn));
    auto *button = grid->findChild<QToolButton *>(QStringLiteral("celledit_button"));
    ASSERT_NE(button, nullptr);
    // Has to exist before the button is clicked, as it fills in and confirms the dialog. The wait
    // below covers a dialog that opens only after the click has returned.
    ModalAnswer editor([](QWidget *dialog) {
        typeText(child<QPlainTextEdit>(dialog, "content"), QStringLiteral("<[作者]> 编辑"));
        clickChild(dialog, "btn_ok");
    });
    click(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.answered(); }));
    QTest::qWait(20);
    EXPECT_EQ(grid->cellText(1, ParaGrid::ValueColumn), QStringLiteral("<[作者]> 编辑"));

    // Move it up, save.
    clickCell(grid, grid->model()->index(1, ParaGrid::NameColumn));
    // Moves the selected row from index 1 to 0; the selection travels with it, so a second press
    // would act on the same parameter.
    click(field<QPushButton>("btn_paraup"));
    EXPECT_EQ(grid->cellText(0, ParaGrid::NameColumn), QStringLiteral("author"));
    EXPECT_EQ(grid->currentRow(), 0);
    click(field<QPushButton>("btn_parasave"));
    // Line n of paralist names the value in entry n of paralistvalue, so both columns have to be
    // written together and in the grid's order. Here "author" comes first in both.
    EXPECT_EQ(stored("rule_post", "paralist", 5).toString(), QStringLiteral("author\r\ntag\r\n"));
    EXPECT_EQ(stored("rule_post", "paralistvalue", 5).toString(),
              QStringLiteral("<@author@><[作者]> 编辑<@/author@>\r\n<@tag@>  新闻  <@/tag@>\r\n"));
    EXPECT_TRUE(field<QPushButton>("Btn_do")->isEnabled());

    // A value without a name stops the grid's save: the stored columns stay, the cell is selected, and
    // "确定" keeps the window open; a blank row goes.
    prompts.boxes.clear();
    // The two new rows get the indexes 2 and 3. Row 2 receives a value but no name and row 3 stays
    // blank, so the save drops row 3, stops at row 2 and leaves three rows.
    click(field<QPushButton>("btn_paraadd"));
    click(field<QPushButton>("btn_paraadd"));
    doubleClickCell(grid, grid->model()->index(2, ParaGrid::ValueColumn));
    ModalAnswer second([](QWidget *dialog) {
        typeText(child<QPlainTextEdit>(dialog, "content"), QStringLiteral("孤值"));
        clickChild(dialog, "btn_ok");
    });
    click(grid->findChild<QToolButton *>(QStringLiteral("celledit_button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.answered(); }));
    QTest::qWait(20);
    // Btn_ok saves the grid too, without btn_parasave. Its refusal has to reach the closing of the
    // window, or the nameless value would be lost.
    click(field<QPushButton>("Btn_ok"));
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("发布项参数名不能为空，请修改")});
    EXPECT_EQ(grid->rowCount(), 3) << "the blank last row went";
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), int(ParaGrid::NameColumn));
    EXPECT_EQ(stored("rule_post", "paralist", 5).toString(), QStringLiteral("author\r\ntag\r\n"));

    // Deleted, it saves.
    click(field<QPushButton>("btn_paradel"));
    EXPECT_EQ(grid->rowCount(), 2);
    click(field<QPushButton>("Btn_ok"));
    QTest::qWait(20);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PublishingRuleEditorTest, PasswordsAreShownClearAndStoredProtected)
{
    // An account list an older version stored in clear text, and a proxy password made under another key.
    useKeys(QStringLiteral("other"));
    // Protected while the "other" keys are in use. The switch to "mine" has to follow before the
    // window opens, or the password would be readable and the test would show nothing.
    const QString foreign = SecretStore::protect(QStringLiteral("代理密码"));
    useKeys(QStringLiteral("mine"));
    ASSERT_TRUE(
        sql(QStringLiteral("update rule_post set userlist='u1=p1'||char(13,10)||'u2=p2',ftpproxypwd=") +
            quoted(foreign) + QStringLiteral(" where id=5")));
    open();
    showPage(QStringLiteral("帐号密码"));
    EXPECT_EQ(field<QPlainTextEdit>("userlist")->toPlainText(), QStringLiteral("u1=p1\nu2=p2"));
    showPage(QStringLiteral("文件"));
    EXPECT_EQ(field<QLineEdit>("proxypwd")->text(), QString()) << "not ours to open";
    EXPECT_EQ(field<QLineEdit>("FTPpsw")->echoMode(), QLineEdit::Password);
    // This is the only field edited, yet the save treats three secrets differently: it protects
    // the new password, protects the account list that was still in clear, and leaves the
    // unreadable proxy password alone.
    retype(field<QLineEdit>("FTPpsw"), QStringLiteral("秘密"));
    click(field<QPushButton>("Btn_do"));
    ASSERT_TRUE(prompts.boxes.isEmpty()) << messages().join(u'|').toStdString();

    const QString psw = stored("rule_post", "FTPpsw", 5).toString();
    const QString accounts = stored("rule_post", "userlist", 5).toString();
    // The prefix marks a protected value and sets it apart from clear text such as the account
    // list in the update above.
    EXPECT_TRUE(psw.startsWith(QStringLiteral("ovsec1:")));
    EXPECT_EQ(SecretStore::unprotect(psw), QStringLiteral("秘密"));
    EXPECT_TRUE(accounts.startsWith(QStringLiteral("ovsec1:"))) << "the clear list is protected at the save";
    EXPECT_EQ(SecretStore::unprotect(accounts), QStringLiteral("u1=p1\r\nu2=p2"));
    // The field showed nothing because the value could not be opened. Saving that emptiness would
    // destroy a password that its own key can still read.
    EXPECT_EQ(stored("rule_post", "ftpproxypwd", 5).toString(), foreign) << "kept byte for byte";

    // Shown clear again when the rule is loaded anew.
    showRule(QStringLiteral("6"));
    showRule(QStringLiteral("5"));
    EXPECT_EQ(field<QLineEdit>("FTPpsw")->text(), QStringLiteral("秘密"));
}

TEST_F(PublishingRuleEditorTest, APasswordThatCannotBeProtectedRefusesTheWholeSave)
{
    open();
    // The key cannot be made: its folder would lie under a file.
    ASSERT_TRUE(writeTestFile(keys.path() + QStringLiteral("/file"), "x"));
    useKeys(QStringLiteral("file/keys"));
    // A valid edit of another column. It has to remain unsaved as well, which shows that the
    // failed protection stops the save before anything is written.
    retype(field<QPlainTextEdit>("URLpost"), QStringLiteral("http://elsewhere.example/"));
    showPage(QStringLiteral("帐号密码"));
    retype(field<QPlainTextEdit>("userlist"), QStringLiteral("u=p"));
    click(field<QPushButton>("Btn_ok"));
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("密码加密失败，未能保存")});
    EXPECT_EQ(stored("rule_post", "URLpost", 5).toString(), QStringLiteral("http://site.example/post.php"));
    // isNull() is stricter than an empty text: the column still has the seeded NULL.
    EXPECT_TRUE(stored("rule_post", "userlist", 5).isNull());
}

TEST_F(PublishingRuleEditorTest, TheFilePageInterlocksAndTidiesTheServer)
{
    open();
    showPage(QStringLiteral("文件"));
    auto *sftp = field<QCheckBox>("cbusesftp");
    auto *ftps = field<QCheckBox>("cbuseftps");
    // Ticked first, so that the next click has something to undo. SFTP hides and clears this box
    // and disables ftppasv; taking SFTP back shows the box again but does not restore the tick.
    click(ftps);
    ASSERT_TRUE(ftps->isChecked());
    click(sftp);
    EXPECT_FALSE(ftps->isVisible());
    EXPECT_FALSE(ftps->isChecked());
    EXPECT_FALSE(field<QWidget>("ftppasv")->isEnabled());
    click(sftp);
    EXPECT_TRUE(ftps->isVisible());
    EXPECT_FALSE(ftps->isChecked());
    EXPECT_TRUE(field<QWidget>("ftppasv")->isEnabled());

    auto *isproxy = field<ValueCombo>("isproxy");
    // Index 4 is the entry "透明", whose value is 5. The column stores the value, so the two must
    // not be mixed up.
    choose(isproxy, 4);
    EXPECT_EQ(isproxy->value().toInt(), 5);
    EXPECT_TRUE(field<QLineEdit>("proxyurl")->isEnabled());
    EXPECT_TRUE(field<QLineEdit>("proxypwd")->isEnabled());
    choose(isproxy, 0);
    EXPECT_FALSE(field<QLineEdit>("proxyurl")->isEnabled());

    auto *server = field<QLineEdit>("FTPserver");
    const std::pair<const char *, const char *> servers[] = {
        {"SFTP://h", "h"}, {"ftps://h", "h"}, {"ftp://h", "h"}, {"Http://h/x", "h/x"}};
    for (const auto &[typed, kept] : servers) {
        retype(server, QString::fromLatin1(typed));
        leave(server);

        EXPECT_EQ(server->text(), QString::fromLatin1(kept)) << typed;
    }
    // A blank port stands for 21; a port beyond the range is stored as the bound, 70000 as typed.
    auto *port = field<WideNumberEdit>("FTPport");
    // 70000 is above 65535, the highest TCP port, and neither leaving the field nor saving changes
    // it.
    retype(port, QStringLiteral("70000"));
    leave(port);
    retype(field<QLineEdit>("FTPuser"), QStringLiteral("up"));
    click(field<QPushButton>("Btn_do"));
    EXPECT_EQ(stored("rule_post", "FTPserver", 5).toString(), QStringLiteral("h/x"));
    EXPECT_EQ(stored("rule_post", "FTPport", 5).toInt(), 70000);
    EXPECT_EQ(stored("rule_post", "ftpisproxy", 5).toInt(), 0);
    // An emptied port is filled with 21 on leaving the field, so the column does not get an empty
    // value from it.
    retype(port, QString());
    leave(port);
    EXPECT_EQ(port->text(), QStringLiteral("21"));
}

TEST_F(PublishingRuleEditorTest, CookiesComeFromTheLoginBrowserAndAreWrittenAlone)
{
    open();
    showPage(QStringLiteral("模拟发布"));
    // Needed first: the address field is disabled while this box is clear.
    click(field<QCheckBox>("isloginpost"));
    auto *address = field<QPlainTextEdit>("postaddurl");
    int opened = 0;
    // Takes the place of the login browser: it counts its calls, checks the address and kind it is
    // given, and returns a cookie text at once. The counter shows whether the window got as far as
    // opening it.
    Installed browser(loginBrowserOpener(), [&](QWidget *, const LoginBrowserRequest &request) {
        ++opened;
        EXPECT_EQ(request.url, QStringLiteral("http://site.example/login.php"));
        EXPECT_EQ(request.kind, QStringLiteral("post"));
        return std::optional<QString>(QStringLiteral("sid=42; user=me"));
    });
    // A scheme without a host is refused before the opener is called, so the counter stays at 0.
    retype(address, QStringLiteral("http://"));
    click(field<QPushButton>("Btn_GetCookie"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("请填写正确登录网址")});
    EXPECT_EQ(opened, 0);

    prompts.boxes.clear();
    retype(address, QStringLiteral("http://site.example/login.php"));
    click(field<QPushButton>("Btn_GetCookie"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(field<QPlainTextEdit>("postcookies")->toPlainText(), QStringLiteral("sid=42; user=me"));
    // Written without any save button. The tick for isloginpost, set earlier in the same window,
    // is still missing from its column, so only the cookies were stored.
    EXPECT_EQ(stored("rule_post", "postcookies", 5).toString(), QStringLiteral("sid=42; user=me"));
    EXPECT_EQ(stored("rule_post", "isloginpost", 5).toInt(), 0) << "the other edits stay pending";
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral(
                  "在此获取Cookies后请在“系统菜单-基本设置-标识选项页”中选择UserAgent为“本机IE”")});

    // "取消" drops the pending edits; the cookies stay written.
    click(field<QPushButton>("Btn_cancel"));
    // The address had been typed and even used for the login, but it was still a pending edit, so
    // cancelling leaves the column empty.
    EXPECT_EQ(stored("rule_post", "postaddurl", 5).toString(), QString());
    EXPECT_EQ(stored("rule_post", "postcookies", 5).toString(), QStringLiteral("sid=42; user=me"));
    EXPECT_EQ(console.calls, QStringList{QStringLiteral("close")});
}

TEST_F(PublishingRuleEditorTest, TheUserCodePageIsTestedCheckedAndWrittenAlone)
{
    open();
    auto *charsetcp = field<CodePageBox>("charsetcp");
    // Index 80 is the last entry, the user-defined one, and choosing it brings up the panel with
    // the number field.
    choose(charsetcp, 80);
    EXPECT_FALSE(field<QWidget>("PanUser")->isHidden());
    auto *usercodepage = field<QLineEdit>("usercodepage");
    retype(usercodepage, QStringLiteral("936"));
    click(field<QToolButton>("RzToolButton2"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("编码值(codepage)可用")});
    retype(usercodepage, QStringLiteral("99999"));
    click(field<QToolButton>("RzToolButton2"));
    // The list was not cleared after the first test, so only its last message belongs to 99999.
    EXPECT_EQ(messages().last(), QStringLiteral("无效的编码值(codepage)"));

    prompts.boxes.clear();
    retype(usercodepage, QStringLiteral("abc"));
    // Leaving the field does two things: it writes the text to its column and reports that it is
    // no number. The focus goes back to the field, but the written text is not taken back.
    leave(usercodepage);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("自定义CodePage应填写数字")});
    EXPECT_EQ(QApplication::focusWidget(), usercodepage);
    EXPECT_EQ(stored("rule_post", "usercodepage", 5).toString(), QStringLiteral("abc")) << "stored as typed";
    EXPECT_EQ(stored("rule_post", "codepage", 5).toInt(), 65001) << "the list's choice stays pending";
    click(field<QPushButton>("Btn_cancel"));
    EXPECT_EQ(stored("rule_post", "codepage", 5).toInt(), 65001);
}

TEST_F(PublishingRuleEditorTest, ALanguageListWritesTransLangAloneAndTheServiceShowsItsPanel)
{
    open();
    showPage(QStringLiteral("基本设置"));
    // Left pending on purpose of the later check: choosing languages must not carry this address
    // into its column.
    retype(field<QPlainTextEdit>("URLpost"), QStringLiteral("http://pending.example/"));
    showPage(QStringLiteral("语言翻译"));
    // Index 0 is the empty source. It clears both codes in TransLang, the target included, and
    // disables the target list.
    choose(field<QComboBox>("sourcelang_ov"), 0);
    EXPECT_FALSE(field<QComboBox>("destlang_ov")->isEnabled());
    EXPECT_EQ(stored("rule_post", "TransLang", 5).toString(),
              QStringLiteral(R"({"slang":"","dlang":"","items":""})"));
    // The source has to be chosen first, as the target list is disabled without one. The two lists
    // are ordered differently: index 2 gives zh-TW in the first and zh-CN in the second.
    choose(field<QComboBox>("sourcelang_ov"), 2);
    choose(field<QComboBox>("destlang_ov"), 2);
    EXPECT_EQ(stored("rule_post", "TransLang", 5).toString(),
              QStringLiteral(R"({"slang":"zh-TW","dlang":"zh-CN","items":""})"));
    EXPECT_EQ(stored("rule_post", "URLpost", 5).toString(), QStringLiteral("http://site.example/post.php"));

    // The second button stands for transmod 1 and swaps the visible panel. Each service has its
    // own pair of lists, so the save has to read the codes from the panel on show, here zh-CN and
    // kr.
    click(field<RadioGroupField>("transmod")->button(1));
    EXPECT_TRUE(field<QWidget>("pan_yd")->isVisible());
    EXPECT_FALSE(field<QWidget>("pan_ov")->isVisible());
    choose(field<QComboBox>("sourcelang_yd"), 1);
    choose(field<QComboBox>("destlang_yd"), 3);
    click(field<QPushButton>("Btn_do"));
    EXPECT_EQ(stored("rule_post", "transmod", 5).toInt(), 1);
    EXPECT_EQ(stored("rule_post", "TransLang", 5).toString(),
              QStringLiteral(R"({"slang":"zh-CN","dlang":"kr","items":""})"));
}

TEST_F(PublishingRuleEditorTest, SubFolderButtonsAndTheItemTag)
{
    open();
    showPage(QStringLiteral("文件"));
    auto *subpath = field<QLineEdit>("filesubpath");
    click(field<QToolButton>("btnsubpath_ymd2"));
    EXPECT_EQ(subpath->text(), QStringLiteral("<[time=yyyy/mmdd/]>"));
    {
        // The inner block ends the life of this answer before the next dialog gets one with other
        // fields to fill.
        ModalAnswer input([](QWidget *dialog) {
            typeText(child<QPlainTextEdit>(dialog, "msgtime"), QStringLiteral("yyyy-mm"));
            clickChild(dialog, "Btn_ok");
        });
        click(field<QToolButton>("btnsubpath_custom"));
    }
    // The typed format is wrapped in the time tag and replaces the whole former path. No slash is
    // added: "yyyy-mm" becomes "<[time=yyyy-mm]>".
    EXPECT_EQ(subpath->text(), QStringLiteral("<[time=yyyy-mm]>"));
    subpath->setFocus();
    // Unlike the time buttons, the item button inserts at the caret and keeps the rest, so the
    // caret has to be moved to the end first.
    QTest::keyClick(subpath, Qt::Key_End);
    {
        ModalAnswer input([](QWidget *dialog) {
            typeText(child<QLineEdit>(dialog, "msg"), QStringLiteral("分类"));
            clickChild(dialog, "Btn_ok");
        });
        click(field<QToolButton>("btnsubpath_item"));
    }
    EXPECT_EQ(subpath->text(), QStringLiteral("<[time=yyyy-mm]><[分类]>"));
    click(field<QPushButton>("Btn_do"));
    Json configs;
    ASSERT_TRUE(JsonText::parse(stored("rule_post", "configs", 5).toString(), &configs));
    EXPECT_EQ(JsonText::readText(configs, "filesubpath"), QStringLiteral("<[time=yyyy-mm]><[分类]>"));
}

TEST_F(PublishingRuleEditorTest, TenThousandAccountsAreTidiedAndReadBackIntact)
{
    QStringList lines;
    // Each round adds a padded account and an empty line, so 20000 lines go in. For i = 7 they are
    // "  user7=密码7 " and nothing, because arg() fills both places marked %1.
    for (int i = 0; i < 10000; ++i)
        lines << QStringLiteral("  user%1=密码%1 ").arg(i) << QString();
    open();
    showPage(QStringLiteral("帐号密码"));
    auto *userlist = field<QPlainTextEdit>("userlist");
    userlist->setFocus();
    // Sets the text in one go and not key by key. The focus was given before, so that leave() has
    // a focus to take away and the tidying runs.
    userlist->setPlainText(lines.join(u'\n'));
    leave(userlist);
    EXPECT_EQ(userlist->blockCount(), 10000);
    EXPECT_EQ(userlist->document()->findBlockByNumber(9999).text(), QStringLiteral("user9999=密码9999"));
    click(field<QPushButton>("Btn_do"));
    const QString accounts = SecretStore::unprotect(stored("rule_post", "userlist", 5).toString());
    // CRLF stands between the lines and not behind the last one, so 10000 accounts have 9999
    // separators.
    EXPECT_EQ(accounts.count(QStringLiteral("\r\n")), 9999);
    EXPECT_TRUE(accounts.startsWith(QStringLiteral("user0=密码0\r\nuser1=密码1\r\n")));
}

TEST_F(PublishingRuleEditorTest, ParameterValuesGoOutAndComeInThroughTheTextWindow)
{
    open();
    showPage(QStringLiteral("发布项"));
    QString exported;
    {
        ModalAnswer answer([&](QWidget *dialog) {
            // The text has to be read inside the callback, because the next line confirms the
            // dialog and ends its use.
            exported = child<QPlainTextEdit>(dialog, "Mcontent")->toPlainText();
            clickChild(dialog, "btn_IOdo");
        });
        click(field<QPushButton>("btn_pvout"));
    }
    // The leading blanks of the value are exported, the trailing ones are not: "  新闻  " goes out
    // as "  新闻".
    EXPECT_EQ(exported, QStringLiteral("tag=  新闻"));

    {
        ModalAnswer answer([&](QWidget *dialog) {
            // A line holding only <%~%> separates the parameters, which lets a value run over
            // several lines. The second one, b, has two, and they are joined by CRLF in the cell.
            typeText(child<QPlainTextEdit>(dialog, "Mcontent"),
                     QStringLiteral("a=1\n<%~%>\nb=<[标题]>\n第二行"));
            clickChild(dialog, "btn_IOdo");
        });
        click(field<QPushButton>("btn_pvin"));
    }
    auto *grid = field<ParaGrid>("paralist");
    // The import appends: the seeded "tag" stays at index 0 and the two new parameters follow,
    // three rows in all.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cellText(1, ParaGrid::NameColumn), QStringLiteral("a"));
    EXPECT_EQ(grid->cellText(2, ParaGrid::ValueColumn), QStringLiteral("<[标题]>\r\n第二行"));
    click(field<QPushButton>("btn_parasave"));
    EXPECT_EQ(stored("rule_post", "paralist", 5).toString(), QStringLiteral("tag\r\na\r\nb\r\n"));
}

TEST_F(PublishingRuleEditorTest, TheRuleTextOfTheTreeShowsTheRuleWithItsPasswordsForTheOtherInstallation)
{
    // Protected under the keys in use here, so the window can open it and hand the clear password
    // to the export.
    ASSERT_TRUE(sql(QStringLiteral("update rule_post set FTPpsw=") +
                    quoted(SecretStore::protect(QStringLiteral("口令"))) + QStringLiteral(" where id=5")));
    open();
    QString exported;
    {
        ModalAnswer answer([&](QWidget *dialog) {
            exported = child<QPlainTextEdit>(dialog, "Mcontent")->toPlainText();
            clickChild(dialog, "btn_IOdo");
        });
        window->tree()->setFocus();
        QTest::keyClick(window->tree(), Qt::Key_O, Qt::AltModifier);
    }
    EXPECT_TRUE(exported.startsWith(QStringLiteral("# OV发布规则文本")));
    // The exported text has the password as Base64 of its UTF-8 bytes. The protected form in the
    // table would be of no use elsewhere, since it depends on this installation's keys.
    EXPECT_TRUE(exported.contains(QString::fromLatin1(QStringLiteral("口令").toUtf8().toBase64())));
}

// "发布编码" always shows a real choice: a new rule stores UTF-8's 65001, a stored 0 (which posts in UTF-8)
// shows the UTF-8 entry and is written back as it was until the user picks another.
TEST_F(PublishingRuleEditorTest, TheCodePageBoxOfANewAndOfAStoredZeroRule)
{
    ASSERT_TRUE(sql(QStringLiteral("update rule_post set codepage=0 where id=5")));
    open();
    auto *charsetcp = field<CodePageBox>("charsetcp");
    EXPECT_EQ(charsetcp->currentText(), QStringLiteral("UTF-8"));
    EXPECT_FALSE(field<QWidget>("PanUser")->isVisible());
    showPage(QStringLiteral("发布项"));
    // An edit in another field, so that there is something to save while the code page box is left
    // alone. The box shows UTF-8, yet the column must keep its 0 and not become 65001.
    retype(field<QLineEdit>("ptitle"), QStringLiteral("subject"));
    click(window->applyButton());
    EXPECT_EQ(stored("rule_post", "ptitle", 5).toString(), QStringLiteral("subject"));
    EXPECT_EQ(stored("rule_post", "codepage", 5).toInt(), 0) << "written back unchanged";
    showPage(QStringLiteral("基本设置"));
    // Index 1 is the entry for 936. Once the user has picked an entry, its number replaces the
    // stored 0.
    choose(charsetcp, 1);
    click(window->applyButton());
    EXPECT_EQ(stored("rule_post", "codepage", 5).toInt(), 936);

    click(field<QToolButton>("btn_addpost"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // the new caption's edit
    // The window already shows the new rule, so its id is taken from there. It has to be above 6,
    // the highest seeded id, or the checks below would read an old row.
    const int id = window->shownId().toInt();
    ASSERT_GT(id, 6);
    EXPECT_EQ(charsetcp->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(stored("rule_post", "codepage", id).toInt(), 65001);
    // The row has its two length limits, 200 and 1000000, as soon as it is created, without a
    // save.
    EXPECT_EQ(stored("rule_post", "Len_t_l", id).toInt(), 200);
    EXPECT_EQ(stored("rule_post", "len_c_l", id).toInt(), 1000000);
}
