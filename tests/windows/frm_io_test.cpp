// The import and export window on a real ov.sdb: its ten modes, rules exported and imported through the
// collection-rule editor and editors of the other two kinds, files in several encodings through the file
// chooser, cleaning groups and parameter values, driven with real clicks and keys.
#include "engine/data/grouptree.h"
#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/rules/pageconfig.h"
#include "engine/rules/ruletext.h"
#include "engine/text/codepage.h"
#include "engine/text/encoding.h"
#include "gui/frm_help.h"
#include "gui/grouptreeview.h"
#include "gui/ruleeditorframe.h"
#include "gui/ruletree.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "support/rows.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/ruletext/frm_io.h"
#include "windows/ruletext/iomodes.h"
#include "windows/ruletext/ruletextwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Each KindEditor hands this flag to the frame. It sits at namespace scope, so it outlives any
// editor a test opens and closes.
bool OtherSaveOk = false;

// An editor of the intermediate or publishing kind with the frame's tree and its rule-text actions, as those
// editors wire them.
class KindEditor : public RuleEditorFrame
{
public:
    // The kind is the suffix of the object names: "key" gives the tree T_key, the menu PM_Tkey and
    // the button btn_addkey. treeMenu() later finds the menu through spec().menuName, so the names
    // have to stay distinct per kind.
    explicit KindEditor(const QString &kind)
        : RuleEditorFrame({.kind = kind,
                           .caption = kind,
                           .itemWord = QStringLiteral("规则"),
                           .treeName = QStringLiteral("T_") + kind,
                           .menuName = QStringLiteral("PM_T") + kind,
                           .newButtonName = QStringLiteral("btn_add") + kind},
                          OtherSaveOk, nullptr)
    {
        // An empty page is enough, because the tests of these kinds look at the tree, the shown id
        // and the database row, not at rule fields.
        setPages(new QWidget);
        // The text is the prompt for an import without a selected node;
        // ImportWithoutSelectionAsksForOne compares it literally.
        WireRuleTextActions(*this, QStringLiteral("请选择分组"));
    }

protected:
    // Both hooks are empty because the page has no fields to fill from a rule or to store back
    // into one.
    void ruleInit() override {}
    void ruleEnd() override {}
};

// Makes an SQL string literal by doubling the quotes inside: it's becomes 'it''s'. The replacement
// works on a copy, since QString::replace changes the string it is called on.
QString quoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Each test gets its own program folder with a database, a key folder and scripted answers for
// message boxes and file choosers. A test sets the answers first, then opens an editor with open()
// and works through the tree's menu.
class RuleTextWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(keys.isValid());
        // The key folder has to be set before the insert below, whose FTP password is protected
        // with it; the tests unprotect the copied password with the same folder.
        SecretStore::setKeyFolder(keys.path() + QStringLiteral("/keys"));
        // Every kind gets two groups and one rule with id 5 in the first of them, so a test can
        // import into the second group. The placeholders are replaced as plain text, not bound,
        // hence quoted(). The key rule's title holds a CR LF, which has to survive export and
        // import.
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral("insert into glist(g_id,g_name,g_type) values"
                           "(1,'新闻组','cj'),(2,'图片组','cj'),(3,'甲','key'),"
                           "(4,'乙','key'),(5,'甲','post'),(6,'乙','post');"
                           "insert into rule_c(id,name,g_id,Urllist,URLlogin,RLlisttitle,urlattr,configs)"
                           " values(5,'新闻',1,'http://a.example/list','http://a.example/list',"
                           "'<a href=\"<%fileid%>\">','href',:configs);"
                           "insert into rule_key(id,name,g_id,key_title) values"
                           "(5,'关键词',3,'天气'||char(13,10)||'新闻');"
                           "insert into rule_post(id,name,g_id,URLpost,FTPpsw) values"
                           "(5,'发布',5,'http://b.example/post',:psw);")
                .replace(QStringLiteral(":configs"), quoted(configs(QStringLiteral("甲"))))
                .replace(QStringLiteral(":psw"), quoted(SecretStore::protect(QStringLiteral("秘密口令"))))));
        // These name the seeded rule of each kind. AnImportOverTheShownRuleIsWhatApplyKeeps relies
        // on rule 5 being shown straight after open(), without a click.
        BaseSettings.reccj = 5;
        BaseSettings.recmg = 5;
        BaseSettings.recpost = 5;
    }
    void TearDown() override
    {
        // The editor goes first, while the database and the settings it may use are still there.
        // The globals are put back last, so the next test starts from defaults.
        editor.reset();
        CloseHelp();
        // No event loop runs between tests, so objects released with deleteLater() would live on
        // into the next one unless their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BaseSettings = TRDATABASE();
        SecretStore::setKeyFolder(QString());
    }

    // A collection rule's configs whose multi-level list names one level.
    static QString configs(const QString &level)
    {
        // The level name is what tells two configurations apart: 甲 is seeded, 乙 is imported.
        // QString::arg fills just the %1; the percent signs of "<%fileid%>" are no place markers
        // and stay as they are.
        return PageConfig::WriteRuleConfigs(
            false, false,
            QStringLiteral(R"([{"name":"%1","sort":0,"num":0,"range":"","fx":"<%fileid%>","url":""}])")
                .arg(level),
            QString(), PageConfig::DefaultText());
    }

    // Opens the real collection editor for "cj" and the small KindEditor for any other kind, then
    // waits until the window is exposed and active, because focus and key presses depend on an
    // active window.
    void open(const QString &kind)
    {
        if (kind == u"cj")
            editor = std::make_unique<TFrm_pz_cj>();
        else
            editor = std::make_unique<KindEditor>(kind);
        ASSERT_TRUE(editor->openRules());
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        // A rule inside a collapsed group has no visible rectangle, so select() and treeMenu()
        // would have no point to click.
        editor->tree()->expandAll();
    }
    RuleTree *tree() const { return editor->tree(); }
    void select(QTreeWidgetItem *item) { clickCell(tree(), tree()->indexFromItem(item)); }
    // findItems() without the recursive flag looks at top-level items, so a rule with the same
    // caption is not taken for the group. The result is null when no group has the name.
    QTreeWidgetItem *group(const QString &name) const
    {
        const QList<QTreeWidgetItem *> found = tree()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // An item of the tree's menu chosen with the mouse: the menu opened on the selected node (or on empty
    // space when nothing is selected), the item clicked.
    void treeMenu(const char *item)
    {
        // The chosen action may open a modal window, and then the final click returns after that
        // window has closed. Callers therefore create their ModalAnswer before calling this;
        // without one nothing would close the window.
        QTreeWidgetItem *current = tree()->currentItem();
        const QPoint at =
            current ? tree()->visualItemRect(current).center() : QPoint(10, tree()->viewport()->height() - 5);
        // The event is sent to the viewport directly, since a simulated right click does not
        // produce a context-menu event by itself on every platform.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree()->viewport(), &event);
        // The menu is looked up by the name in the editor's spec, so the same helper serves all
        // three kinds.
        auto *menu = editor->findChild<QMenu *>(editor->spec().menuName);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QAction *action = editor->treeAction(item);
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    static QPlainTextEdit *memo(QWidget *window) { return child<QPlainTextEdit>(window, "Mcontent"); }
    // The text "导出..." shows for the selected rule; the window closed again.
    QString exportSelectedRule()
    {
        // Filled by the callback while the window is open. It is complete when treeMenu() returns,
        // and stays empty if no window came up.
        QString exported;
        ModalAnswer answer([&](QWidget *window) {
            exported = memo(window)->toPlainText();
            clickChild(window, "btn_IOdo");
        });
        treeMenu("ruleo");
        return exported;
    }
    // Goes through the clipboard and Ctrl+V as a user would. The text is inserted at the cursor
    // and replaces nothing, so a memo that already holds text has to be cleared first.
    static void paste(QWidget *window, const QString &text)
    {
        QApplication::clipboard()->setText(text);
        memo(window)->setFocus();
        QTest::keyClick(memo(window), Qt::Key_V, Qt::ControlModifier);
    }
    // The item of the window's "文件" menu chosen with the mouse: the menu opened, the item clicked.
    static void chooseFileItem(QWidget *window, const char *item)
    {
        auto *bar = child<QMenuBar>(window, "IOmenu");
        QMenu *file = bar->findChild<QMenu *>(QStringLiteral("N1"));
        ASSERT_NE(file, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
        QAction *action = file->findChild<QAction *>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr);
        // The window hides the item that does not fit its mode, and a hidden item has no place in
        // the menu to click.
        ASSERT_TRUE(action->isVisible());
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(action).center());
    }
    // Returns the first matching row, or an empty record when there is none or the query fails;
    // callers check isEmpty(). The condition goes into the SQL as it stands, so text values in it
    // need quoted().
    QSqlRecord row(const QString &table, const QString &where) const
    {
        QSqlDatabase db = DM->FConnbase();
        QSqlQuery query(db);
        query.exec(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + where);
        return query.next() ? query.record() : QSqlRecord();
    }
    // The in-place editor of a caption in the tree, when one is open.
    QLineEdit *captionEditor() const
    {
        // Qt removes a closed item editor with a deferred delete, so it can still be a child of
        // the viewport. Visibility tells the open one from such leftovers.
        for (QLineEdit *edit : tree()->viewport()->findChildren<QLineEdit *>()) {
            if (edit->isVisible())
                return edit;
        }
        return nullptr;
    }
    void closeCaptionEditor()
    {
        // Escape drops the edit and keeps the stored caption. Without an open editor nothing
        // happens, so this can be called after any import.
        if (QLineEdit *caption = captionEditor())
            QTest::keyClick(caption, Qt::Key_Escape);
    }
    QString value(const QString &sql) const { return folder.value(folder.baseDb(), sql).toString(); }

    // Members are destroyed in reverse order, so the folder with its data module outlives the
    // editor declared last.
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    QTemporaryDir keys;
    RecordingPrompts prompts;
    RecordingFileChooser files;
    RunStateGuard runState;
    // Held by the base class so that one fixture serves all kinds. A cast to TFrm_pz_cj is valid
    // only after open() was called with "cj".
    std::unique_ptr<RuleEditorFrame> editor;
};

} // namespace

TEST_F(RuleTextWindowTest, EveryModeShowsItsHeaderButtonAndMenu)
{
    // Odd modes export and even modes import; the expected button text, the visible menu items and
    // the memo's content all follow from mode % 2.
    for (int mode = 1; mode <= 10; ++mode) {
        SCOPED_TRACE(mode);
        const IOModes::ModeSpec spec = IOModes::specOf(mode);
        bool closed = false;
        ModalAnswer answer([&](QWidget *window) {
            EXPECT_EQ(window->windowTitle(), QStringLiteral("导入导出"));
            EXPECT_EQ(child<QLabel>(window, "headp")->text(), spec.header);
            EXPECT_EQ(child<QLabel>(window, "headp")->palette().color(QPalette::WindowText),
                      QColor(0, 77, 153));
            auto *button = child<QPushButton>(window, "btn_IOdo");
            EXPECT_EQ(button->text(), mode % 2 ? QStringLiteral("关闭") : QStringLiteral("导入"));
            // An export offers no "打开...", an import no "保存为...".
            EXPECT_EQ(window->findChild<QAction *>(QStringLiteral("N2"))->isVisible(), mode % 2 == 0);
            EXPECT_EQ(window->findChild<QAction *>(QStringLiteral("N3"))->isVisible(), mode % 2 == 1);
            EXPECT_EQ(memo(window)->toPlainText(), mode % 2 ? QStringLiteral("文本") : QString());
            EXPECT_EQ(memo(window)->lineWrapMode(), QPlainTextEdit::NoWrap);
            if (mode % 2) {
                click(button); // an export's button only closes
            } else {
                chooseFileItem(window, "N4"); // "退出"
            }
            // Read inside the callback, while the window still exists; after the branch below has
            // returned it may already be deleted.
            closed = !window->isVisible();
        });
        // Exports and the two imports without a rule have functions of their own. The remaining
        // imports need a target group, so they are started from the tree of an editor of the
        // matching kind.
        if (mode % 2)
            ShowExportText(nullptr, mode, QStringLiteral("文本"));
        else if (mode == IOModes::CleaningImport)
            ShowCleaningImport(nullptr, {});
        else if (mode == IOModes::ParameterImport)
            ShowParameterImport(nullptr, {});
        else {
            open(IOModes::ruleKindOf(mode));
            select(tree()->topLevelItem(0));
            treeMenu("rulei");
            editor.reset();
        }
        // Guards against a silent pass: if no window had appeared, none of the checks in the
        // callback would have run.
        EXPECT_TRUE(answer.answered());
        EXPECT_TRUE(closed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(globalWindow<Tfrm_IO>(), nullptr);
    }
}

// Every kind out through "导出..." and back in through "导入..." into another group: the same name answered
// No, the copy equal to the row in every column but id, name and group, shown in the tree selected and
// ready for a new caption.
TEST_F(RuleTextWindowTest, EveryKindGoesOutAndComesBackThroughTheEditorsTree)
{
    // otherGroup and otherGid name the second seeded group of the kind, the import's target; the
    // rule itself lies in the first.
    const struct
    {
        const char *kind;
        const char *table;
        const char *otherGroup;
        const char *otherGid;
        const char *name;
    } kinds[] = {{"cj", "rule_c", "图片组", "2", "新闻"},
                 {"key", "rule_key", "乙", "4", "关键词"},
                 {"post", "rule_post", "乙", "6", "发布"}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.kind);
        open(QString::fromLatin1(kind.kind));
        select(FindTreeNodeById(QStringLiteral("5"), tree()));
        const QString exported = exportSelectedRule();
        ASSERT_TRUE(exported.startsWith(QStringLiteral("# OV")));
        EXPECT_TRUE(exported.endsWith(u']')); // trimmed
        // The row holds the password in protected form. The text carries the password itself, as
        // Base64 of its UTF-8 bytes, so an import does not depend on the key of the exporting
        // side.
        if (QLatin1String(kind.kind) == QLatin1String("post")) {
            EXPECT_TRUE(exported.contains(Base64EncodeUtf8(QStringLiteral("秘密口令"))));
        }

        select(group(QString::fromUtf8(kind.otherGroup)));
        // No keeps the existing rule and makes the import add a row under a numbered name, 新闻(1)
        // for 新闻. Yes would overwrite, as a later test shows.
        prompts.answers = {Prompts::No};
        {
            ModalAnswer answer([&](QWidget *window) {
                paste(window, exported);
                clickChild(window, "btn_IOdo");
                EXPECT_FALSE(window->isVisible());
            });
            treeMenu("rulei");
        }
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("发现相同名称规则，是否覆盖？"));
        prompts.boxes.clear();

        const QString copyName = QString::fromUtf8(kind.name) + QStringLiteral("(1)");
        const QSqlRecord original = row(QString::fromLatin1(kind.table), QStringLiteral("id=5"));
        const QSqlRecord copy =
            row(QString::fromLatin1(kind.table), QStringLiteral("name=") + quoted(copyName));
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(copy.value(QStringLiteral("g_id")).toString(), QString::fromLatin1(kind.otherGid));
        // Values are compared as text, so NULL and an empty string count as equal, as do the
        // number 2 and the text "2".
        for (int i = 0; i < original.count(); ++i) {
            const QString column = original.fieldName(i).toLower();
            // The target group and the numbering change the first three on purpose; ymupdir is
            // left out of the comparison as well.
            if (column == u"id" || column == u"name" || column == u"g_id" || column == u"ymupdir")
                continue;
            if (column == u"ftppsw") {
                // Stored protected again, with a fresh nonce.
                EXPECT_EQ(SecretStore::unprotect(copy.value(i).toString()), QStringLiteral("秘密口令"));
                continue;
            }
            EXPECT_EQ(copy.value(i).toString(), original.value(i).toString()) << column.toStdString();
        }
        // The new node: in the group, selected, shown, its caption being edited.
        QTreeWidgetItem *node = tree()->currentItem();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), copyName);
        EXPECT_EQ(node->parent(), group(QString::fromUtf8(kind.otherGroup)));
        EXPECT_EQ(nodeData(node).id, copy.value(QStringLiteral("id")).toString());
        // The editor has moved on to the new rule, not just the tree's selection.
        EXPECT_EQ(editor->shownId(), nodeData(node).id);
        QLineEdit *caption = captionEditor();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), copyName);
        QTest::keyClick(caption, Qt::Key_Escape);
        editor.reset();
    }
}

// A stored name with line breaks at its ends goes out trimmed; one the naming rule refuses even trimmed is
// not exported: "导出..." shows the rule's message and no text.
TEST_F(RuleTextWindowTest, AStoredNameGoesOutTrimmedOrNotAtAll)
{
    ASSERT_TRUE(folder.exec(
        folder.baseDb(),
        QStringLiteral("update rule_key set name=char(13,10)||'关键词'||char(13,10) where id=5")));
    open(QStringLiteral("key"));
    select(FindTreeNodeById(QStringLiteral("5"), tree()));
    const QStringList lines = exportSelectedRule().remove(u'\r').split(u'\n');
    EXPECT_EQ(lines.value(1), QStringLiteral("# 中间规则名称：关键词"));
    EXPECT_EQ(lines.value(2), QStringLiteral("# 版本号：3.3.5"));
    // Closed before the row is changed, so that the next open() builds its tree from the new name.
    editor.reset();

    ASSERT_TRUE(folder.exec(folder.baseDb(),
                            QStringLiteral("update rule_key set name='关键'||char(13,10)||'词' where id=5")));
    open(QStringLiteral("key"));
    select(FindTreeNodeById(QStringLiteral("5"), tree()));
    // No ModalAnswer is set up here, because the refusal has to come before any window opens.
    treeMenu("ruleo");
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("规则名称不能含有“< > [ ] = / @ %”等符号或换行符"));
    EXPECT_EQ(globalWindow<Tfrm_IO>(), nullptr);
}

TEST_F(RuleTextWindowTest, ImportWithoutSelectionAsksForOne)
{
    open(QStringLiteral("key"));
    // Opening may already have selected a rule. With no current item, treeMenu() opens the menu on
    // the empty space near the bottom of the tree.
    tree()->setCurrentItem(nullptr);
    treeMenu("rulei");
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("请选择分组"));
    EXPECT_EQ(globalWindow<Tfrm_IO>(), nullptr);
}

// Over the shown rule, answered Yes: the editor reloads it, so "应用" writes the imported configs and not
// the page configuration it held before.
TEST_F(RuleTextWindowTest, AnImportOverTheShownRuleIsWhatApplyKeeps)
{
    open(QStringLiteral("cj"));
    auto *cj = static_cast<TFrm_pz_cj *>(editor.get());
    ASSERT_EQ(cj->shownId(), QStringLiteral("5"));
    // A copy in memory: changing it leaves the database alone, so the new values reach the row
    // through the imported text and no other way.
    QSqlRecord source = row(QStringLiteral("rule_c"), QStringLiteral("id=5"));
    source.setValue(QStringLiteral("configs"), configs(QStringLiteral("乙")));
    source.setValue(QStringLiteral("Urllist"), QStringLiteral("http://c.example/"));
    const QString text = ExportRuleText(source, QStringLiteral("cj"));

    prompts.answers = {Prompts::Yes};
    {
        ModalAnswer answer([&](QWidget *window) {
            paste(window, text);
            clickChild(window, "btn_IOdo");
        });
        treeMenu("rulei");
    }
    // Still one row, so Yes has overwritten rule 5 and not added a second rule.
    EXPECT_EQ(value(QStringLiteral("select count(*) from rule_c")), QStringLiteral("1"));
    EXPECT_TRUE(cj->CjListPages.contains(QStringLiteral("乙")));
    EXPECT_EQ(child<QPlainTextEdit>(cj, "Urllist")->toPlainText(), QStringLiteral("http://c.example/"));
    // The import leaves the caption open for editing; it is closed first so that the click on the
    // button meets no pending edit.
    closeCaptionEditor();
    click(cj->applyButton());
    EXPECT_TRUE(
        value(QStringLiteral("select configs from rule_c where id=5")).contains(QStringLiteral("乙")));
    EXPECT_EQ(value(QStringLiteral("select Urllist from rule_c where id=5")),
              QStringLiteral("http://c.example/"));
}

// A write the database refuses: the message once, the window open, no node, nothing written.
TEST_F(RuleTextWindowTest, AFailedWriteIsShownAndAddsNothing)
{
    // The trigger is created after SetUp has stored its rule, so it stops just the import's
    // insert. Its text has to turn up in the message the user sees.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("create trigger refuse before insert on rule_c "
                                                            "begin select raise(abort,'不许写入'); end;")));
    open(QStringLiteral("cj"));
    select(group(QStringLiteral("图片组")));
    const int nodes = group(QStringLiteral("图片组"))->childCount();
    QSqlRecord source = row(QStringLiteral("rule_c"), QStringLiteral("id=5"));
    // A name not yet in use, so the import goes straight to the insert without asking about
    // overwriting.
    source.setValue(QStringLiteral("name"), QStringLiteral("另一个"));
    {
        ModalAnswer answer([&](QWidget *window) {
            paste(window, ExportRuleText(source, QStringLiteral("cj")));
            clickChild(window, "btn_IOdo");
            EXPECT_TRUE(window->isVisible());
            ASSERT_EQ(prompts.boxes.size(), 1);
            EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::Error);
            EXPECT_TRUE(prompts.boxes[0].text.startsWith(QStringLiteral("导入规则失败：")));
            EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("不许写入")));
            // The window stays open after the failure, and treeMenu() below would not return until
            // something closes it.
            chooseFileItem(window, "N4");
        });
        treeMenu("rulei");
    }
    EXPECT_EQ(group(QStringLiteral("图片组"))->childCount(), nodes);
    EXPECT_EQ(value(QStringLiteral("select count(*) from rule_c")), QStringLiteral("1"));
}

// Texts that are no rule, or no valid one: nothing happens, or the refusal once; the window stays open.
TEST_F(RuleTextWindowTest, TextsThatAreNoRuleLeaveTheWindowOpen)
{
    open(QStringLiteral("cj"));
    select(group(QStringLiteral("新闻组")));
    const QString emptyName =
        QStringLiteral("# OV采集规则文本\r\n# 版本号：3.3.5\r\n#\r\n[name]\r\n\r\n[/name]");
    // A 50 MB paste without the kind's marker, in lines as pasted text comes: nothing written.
    const QString huge =
        QString(QString(78, u'字') + QStringLiteral("\r\n")).repeated(50 * 1024 * 1024 / 160);
    // An empty message means that no box may appear: a text with another kind's marker is ignored
    // silently, while the right marker with an empty name is refused aloud. The huge text has
    // lines of 78 characters plus CR LF, 160 bytes in UTF-16, repeated 327680 times.
    const struct
    {
        QString text;
        QString message;
    } cases[] = {{QStringLiteral("# OV发布规则文本\r\n[name]\r\nYQ==\r\n[/name]"), QString()},
                 {emptyName, QStringLiteral("无效的规则文本\r\n规则名称不能为空")},
                 {huge, QString()}};
    ModalAnswer answer([&](QWidget *window) {
        for (const auto &each : cases) {
            prompts.boxes.clear();
            // Replaces the whole text, so the cases can share one window without clearing it in
            // between.
            memo(window)->setPlainText(each.text);
            clickChild(window, "btn_IOdo");
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(prompts.boxes.size(), each.message.isEmpty() ? 0 : 1);
            if (!each.message.isEmpty() && !prompts.boxes.isEmpty()) {
                EXPECT_EQ(prompts.boxes[0].text, each.message);
            }
        }
        chooseFileItem(window, "N4");
    });
    treeMenu("rulei");
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(value(QStringLiteral("select count(*) from rule_c")), QStringLiteral("1"));
}

// "打开..." reads a file by its byte-order mark, else as UTF-8 when valid, else as GBK; legacy texts carry
// their values in GBK and decode so.
TEST_F(RuleTextWindowTest, OpenReadsFilesInTheirEncoding)
{
    const QString gbkName = QStringLiteral("旧版规则");
    const auto gbkBase64 = [](const QString &value) {
        return QString::fromLatin1(CodePage::encode(value, CodePage::Ansi, true).toBase64());
    };
    // Builds a rule text whose version and value encoding can be chosen separately. The values are
    // Base64 of GBK or UTF-8 bytes, independent of the encoding the file is later written in.
    const auto text = [&](const QString &version, const QString &name, bool gbkValues) -> QString {
        const auto encode = [&](const QString &v) -> QString {
            return gbkValues ? gbkBase64(v) : Base64EncodeUtf8(v);
        };
        return QStringLiteral("# OV采集规则文本\r\n# 采集规则名称：") + name +
               QStringLiteral("\r\n# 版本号：") + version + QStringLiteral("\r\n#\r\n[name]\r\n") +
               encode(name) + QStringLiteral("\r\n[/name]\r\n[urllist]\r\n") +
               encode(QStringLiteral("http://旧.example/列表")) +
               QStringLiteral("\r\n[/urllist]\r\n[charset]\r\n") + encode(QStringLiteral("2")) +
               QStringLiteral("\r\n[/charset]\r\n[urlattr]\r\n") + encode(QStringLiteral("href")) +
               QStringLiteral("\r\n[/urlattr]");
    };
    // FF FE marks little-endian UTF-16. The units are copied from memory, two bytes each, so this
    // matches the mark on a little-endian machine.
    const auto utf16Bom = [](const QString &t) {
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        return bytes;
    };
    // The version decides how a value is read: the stored charset "2" becomes "936" from a 2.5
    // text but stays "2" from 3.1.9 on. Two files are GBK throughout, one is UTF-8 without a mark
    // and one UTF-16 with its mark.
    const struct
    {
        const char *file;
        QByteArray bytes;
        QString name;
        QString charset; // the legacy conversion of "2"
    } cases[] = {
        {"legacy2.txt",
         CodePage::encode(text(QStringLiteral("2.5"), QStringLiteral("二代"), true), CodePage::Ansi, true),
         QStringLiteral("二代"), QStringLiteral("936")},
        {"v319.txt", CodePage::encode(text(QStringLiteral("3.1.9"), gbkName, true), CodePage::Ansi, true),
         gbkName, QStringLiteral("2")},
        {"utf8.txt", text(QStringLiteral("3.3.5"), QStringLiteral("无签名"), false).toUtf8(),
         QStringLiteral("无签名"), QStringLiteral("2")},
        {"utf16.txt", utf16Bom(text(QStringLiteral("3.3.5"), QStringLiteral("双字节"), false)),
         QStringLiteral("双字节"), QStringLiteral("2")},
    };
    open(QStringLiteral("cj"));
    select(group(QStringLiteral("图片组")));
    for (const auto &each : cases) {
        SCOPED_TRACE(each.file);
        const QString path = folder.file(QString::fromLatin1(each.file));
        ASSERT_TRUE(writeTestFile(path, each.bytes));
        files.answers = {path};
        ModalAnswer answer([&](QWidget *window) {
            chooseFileItem(window, "N2");
            EXPECT_TRUE(memo(window)->toPlainText().contains(each.name));
            clickChild(window, "btn_IOdo");
        });
        treeMenu("rulei");
        const QSqlRecord imported =
            row(QStringLiteral("rule_c"), QStringLiteral("name=") + quoted(each.name));
        ASSERT_FALSE(imported.isEmpty());
        // The address holds characters outside ASCII, so a value decoded with the wrong code page
        // would show here.
        EXPECT_EQ(imported.value(QStringLiteral("Urllist")).toString(),
                  QStringLiteral("http://旧.example/列表"));
        EXPECT_EQ(imported.value(QStringLiteral("charset")).toString(), each.charset);
        // Each import leaves a caption editor open, which has to go before the next round uses the
        // tree's menu.
        closeCaptionEditor();
    }
    ASSERT_EQ(files.dialogs.size(), 4);
    EXPECT_EQ(files.dialogs[0].kind, RecordingFileChooser::Kind::Open);
}

// "保存为..." proposes a name from the text, writes GBK when that loses nothing and UTF-8 with a byte-order
// mark otherwise, CR LF line ends, readable by the user only.
TEST_F(RuleTextWindowTest, SaveProposesANameAndWritesTheUsersFile)
{
    // The name comes from the text's name line, trimmed and without a closing "#": " 天气 " gives
    // 天气, 参数# gives 参数. Without such a line a fixed name for the mode is proposed. The emoji of
    // mode 1 does not exist in GBK, so that file has to start with the UTF-8 mark EF BB BF.
    const struct
    {
        int mode;
        QString text;
        QString proposal;
        QByteArray start; // the file's first bytes
    } cases[] = {
        {3, QStringLiteral("# OV采集规则文本\r\n# 采集规则名称：abc\r\n# 版本号：3.3.5"),
         QStringLiteral("采集规则 - abc.txt"), QByteArray("# OV")},
        {5, QStringLiteral("# OV中间规则文本\r\n# 中间规则名称： 天气 \n#"),
         QStringLiteral("中间规则 - 天气.txt"),
         CodePage::encode(QStringLiteral("# OV中间"), CodePage::Ansi, true)},
        {7, QStringLiteral("没有名称的文本 喆"), QStringLiteral("未命名发布规则.txt"), QByteArray("# OV")},
        {1, QStringLiteral("a<%=%>b\n<%~%>\n😀<%=%>c"), QStringLiteral("未命名.txt"),
         QByteArray("\xEF\xBB\xBF"
                    "a")},
        {9, QStringLiteral("# 名称：参数#\nx=1"), QStringLiteral(" - 参数.txt"), QByteArray("# ")},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.mode);
        const QString path = folder.file(QStringLiteral("saved%1.txt").arg(each.mode));
        files.dialogs.clear();
        files.answers = {path};
        ModalAnswer answer([&](QWidget *window) {
            chooseFileItem(window, "N3");
            clickChild(window, "btn_IOdo");
        });
        ShowExportText(nullptr, each.mode, each.text);
        ASSERT_EQ(files.dialogs.size(), 1);
        EXPECT_EQ(files.dialogs[0].kind, RecordingFileChooser::Kind::Save);
        EXPECT_EQ(files.dialogs[0].request.proposal, each.proposal);
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // The start given for mode 7 is not compared; that case serves the proposal, the line ends
        // and the permissions.
        if (each.mode != 7) {
            EXPECT_TRUE(bytes.startsWith(each.start)) << bytes.left(12).toHex().toStdString();
        }
        // Equal counts mean that no LF stands without its CR. Several of the texts contain bare
        // LFs, so the conversion is really exercised.
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
        EXPECT_EQ(saved.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
    }
}

// The cleaning page's "导入": the same text twice gives "导入整理组" and "导入整理组1" in the row and the
// page; a text without "<%=%>" is refused and the window stays open. "导出" shows the selected group's text.
TEST_F(RuleTextWindowTest, CleaningTextsBecomeNumberedGroups)
{
    open(QStringLiteral("cj"));
    auto *cj = static_cast<TFrm_pz_cj *>(editor.get());
    // The import button is on this page and can be clicked only while the page is shown.
    cj->pageControl()->setCurrentWidget(cj->page(CjPage::Cleaning));
    for (int round = 0; round < 2; ++round) {
        ModalAnswer answer([&](QWidget *window) {
            EXPECT_EQ(static_cast<Tfrm_IO *>(window)->mode(), IOModes::CleaningImport);
            if (round == 0) {
                paste(window, QStringLiteral("没有等号的文本"));
                clickChild(window, "btn_IOdo");
                EXPECT_TRUE(window->isVisible());
                ASSERT_EQ(prompts.boxes.size(), 1);
                EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("无效的规则数据，请重新输入"));
            }
            // paste() inserts at the cursor, so in the first round the refused text would
            // otherwise stay in front of the valid one.
            memo(window)->clear();
            paste(window, QStringLiteral("甲<%=%>乙\n<%~%>\n丙<%=%>丁"));
            clickChild(window, "btn_IOdo");
        });
        clickChild(editor.get(), "btn_zlin");
        EXPECT_TRUE(answer.answered());
    }
    // Read from the row without a click on "应用": the import itself has stored the groups.
    EXPECT_EQ(value(QStringLiteral("select zhengliname from rule_c where id=5")),
              QStringLiteral("导入整理组\r\n导入整理组1"));
    EXPECT_TRUE(
        value(QStringLiteral("select zhengliitem from rule_c where id=5"))
            .contains(QStringLiteral("<@导入整理组1@>\r\n甲<%=%>乙<%~%>丙<%=%>丁\r\n<@/导入整理组1@>")));
    auto *groups = child<QListWidget>(editor.get(), "Lzlnames");
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->item(1)->text(), QStringLiteral("导入整理组1"));

    // The export works on the selected group, here the second one in the list.
    clickCell(groups, groups->model()->index(1, 0));
    ModalAnswer exported([&](QWidget *window) {
        EXPECT_EQ(static_cast<Tfrm_IO *>(window)->mode(), IOModes::CleaningExport);
        EXPECT_TRUE(memo(window)->toPlainText().contains(QStringLiteral("丙<%=%>丁")));
        clickChild(window, "btn_IOdo");
    });
    clickChild(editor.get(), "btn_zlout");
    EXPECT_TRUE(exported.answered());
}

TEST_F(RuleTextWindowTest, ParameterValuesAreHandedOverInOrder)
{
    // The callback appends, so the size check below would also notice entries handed over twice.
    QList<Tsubpara> rows;
    ModalAnswer answer([&](QWidget *window) {
        // The first "=" parts the name from the value, and the value keeps its brackets.
        paste(window, QStringLiteral("标题=<[标题]>"));
        clickChild(window, "btn_IOdo");
    });
    ShowParameterImport(nullptr, [&](const QList<Tsubpara> &entries) { rows += entries; });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (Tsubpara{QStringLiteral("标题"), QStringLiteral("<[标题]>")}));
}

TEST(RuleTextWindowNames, AProposedNameFitsAFileName)
{
    // The slash and the control character each become "_" and the closing "#" of the header line
    // is dropped, so a/b\x01# ends up as a_b_.
    EXPECT_EQ(IOModes::proposedFileName(4, QStringLiteral("# 采集规则名称：a/b\x01#")),
              QStringLiteral("采集规则 - a_b_.txt"));
}
