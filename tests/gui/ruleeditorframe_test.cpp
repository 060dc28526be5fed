// The rule-editor frame with a small kind of its own (intermediate rules, one bound memo, an End routine
// the test can make fail), on a real settings database, driven with real clicks and keys.
#include "engine/data/settings.h"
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

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

bool FakeSaveOk = false;

class FakeEditor : public RuleEditorFrame
{
public:
    FakeEditor()
        : RuleEditorFrame({.kind = QStringLiteral("key"),
                           .caption = QStringLiteral("中间配置"),
                           .itemWord = QStringLiteral("规则"),
                           .treeName = QStringLiteral("T_key"),
                           .menuName = QStringLiteral("PM_Tkey"),
                           .newButtonName = QStringLiteral("btn_addmg")},
                          FakeSaveOk, nullptr)
    {
        auto *pages = new QWidget;
        keytitle = new QPlainTextEdit(pages);
        keytitle->setObjectName(QStringLiteral("keytitle"));
        auto *layout = new QVBoxLayout(pages);
        layout->addWidget(keytitle);
        bind(keytitle, QStringLiteral("key_title"));
        setPages(pages);
    }

    QPlainTextEdit *keytitle = nullptr;
    QStringList inits; // the shown id at every Init
    QString refused;   // End fails while key_title holds this

protected:
    void ruleInit() override { inits.append(shownId()); }
    void ruleEnd() override
    {
        if (!refused.isEmpty() && value(QStringLiteral("key_title")).toString() == refused) {
            setSaveOk(false);
            prompts().information(QStringLiteral("关键词不合格"));
            return;
        }
        if (!post())
            setSaveOk(false);
    }
};

class RuleEditorFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(
            folder.exec(folder.baseDb(), QStringLiteral("insert into glist(g_id,g_name,g_type) values"
                                                        "(1,'甲组','key'),(2,'乙组','key'),(3,'丙组','key'),"
                                                        "(4,'发布组','post');"
                                                        "insert into rule_key(id,name,g_id,key_title) values"
                                                        "(5,'A',1,'a'),(6,'B',1,'b'),(7,'C',2,'c');")));
        BaseSettings.recmg = 5;
    }
    void TearDown() override
    {
        editor.reset();
        CloseHelp();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BaseSettings = TRDATABASE();
    }

    void open()
    {
        editor = std::make_unique<FakeEditor>();
        ASSERT_TRUE(editor->openRules());
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        editor->activateWindow(); // an X server without a window manager activates nothing itself
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        tree()->expandAll();
    }

    RuleTree *tree() const { return editor->tree(); }
    QTreeWidgetItem *node(const QString &id) const { return FindTreeNodeById(id, tree()); }
    QTreeWidgetItem *group(const QString &name) const
    {
        const QList<QTreeWidgetItem *> found = tree()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    QModelIndex index(QTreeWidgetItem *item) const { return tree()->indexFromItem(item); }
    QString current() const { return nodeData(tree()->currentItem()).id; }
    QString stored(const QString &sql) const { return folder.value(folder.baseDb(), sql).toString(); }
    QString keyTitle(int id) const
    {
        return stored(QStringLiteral("select key_title from rule_key where id=%1").arg(id));
    }
    void retype(QPlainTextEdit *memo, const QString &text)
    {
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Delete);
        typeText(memo, text);
    }
    // The tree's menu as a right click at the item (or below every item) opens it; nullptr when none opened.
    QMenu *rightClick(QTreeWidgetItem *item)
    {
        const QPoint at =
            item ? tree()->visualItemRect(item).center() : QPoint(10, tree()->viewport()->height() - 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree()->viewport(), &event);
        auto *menu = editor->findChild<QMenu *>(QStringLiteral("PM_Tkey"));
        return menu && menu->isVisible() ? menu : nullptr;
    }

    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    RunStateGuard runState;
    std::unique_ptr<FakeEditor> editor;
};

} // namespace

TEST_F(RuleEditorFrameTest, OpensOnTheRememberedRuleWithItsNameAndFields)
{
    open();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("中间配置"));
    EXPECT_EQ(editor->size(), QSize(834, 563));
    EXPECT_EQ(current(), QStringLiteral("5"));
    EXPECT_EQ(editor->inits, QStringList{QStringLiteral("5")});
    EXPECT_EQ(child<QLabel>(editor.get(), "DBname")->text(), QStringLiteral("A"));
    EXPECT_EQ(child<QLabel>(editor.get(), "DBname")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(editor->keytitle->toPlainText(), QStringLiteral("a"));
    EXPECT_EQ(child<QToolButton>(editor.get(), "btn_addmg")->text(), QStringLiteral("新建规则"));
    // Every group of the kind, the empty one too, each with its rules by caption.
    EXPECT_EQ(tree()->topLevelItemCount(), 3);
    EXPECT_EQ(group(QStringLiteral("丙组"))->childCount(), 0);
    EXPECT_EQ(group(QStringLiteral("甲组"))->child(1)->text(0), QStringLiteral("B"));
    EXPECT_FALSE(editor->applyButton()->isEnabled()) << "nothing edited yet";
    // The selected node keeps its highlight when the tree has no focus.
    EXPECT_EQ(tree()->palette().color(QPalette::Inactive, QPalette::Highlight),
              tree()->palette().color(QPalette::Active, QPalette::Highlight));

    // "折叠全部" and "展开全部" act on every group.
    editor->treeAction("Collapse")->trigger();
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        EXPECT_FALSE(tree()->topLevelItem(i)->isExpanded());
    editor->treeAction("Expand")->trigger();
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        EXPECT_TRUE(tree()->topLevelItem(i)->isExpanded());
    EXPECT_EQ(editor->shownId(), QStringLiteral("5"));

    // Selecting a group changes nothing on the pages; selecting the shown rule again keeps its edits.
    retype(editor->keytitle, QStringLiteral("改了"));
    clickCell(tree(), index(group(QStringLiteral("乙组"))));
    clickCell(tree(), index(node(QStringLiteral("5"))));
    EXPECT_EQ(editor->inits.size(), 1);
    EXPECT_EQ(editor->keytitle->toPlainText(), QStringLiteral("改了"));
}

TEST_F(RuleEditorFrameTest, RenamesInPlaceWithTheNameChecks)
{
    open();
    retype(editor->keytitle, QStringLiteral("未保存"));
    const struct
    {
        const char *node; // rule id, or a group caption
        const char *typed;
        const char *caption; // afterwards
        const char *message; // empty: none
    } cases[] = {
        {"5", "a/b", "A", "名称不能含有“< > [ ] = / @ %”等符号"},
        {"5", "   ", "A", "名称不能为空"},
        {"5", "C", "A", "名称不能重复"}, // the name of a rule in another group
        {"5", "A", "A", ""},
        {"5", "  O'Brien ", "O'Brien", ""},
        {"甲组", "乙组", "甲组", "名称不能重复"},
        {"甲组", "发布组", "发布组", ""}, // only groups of the same kind count
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.node);
        QTreeWidgetItem *item = name.at(0).isDigit() ? node(name) : group(name);
        ASSERT_NE(item, nullptr) << c.node;
        prompts.boxes.clear();
        editCell(tree(), index(item), QString::fromUtf8(c.typed));
        EXPECT_EQ(item->text(0), QString::fromUtf8(c.caption)) << c.typed;
        if (*c.message) {
            ASSERT_EQ(prompts.boxes.size(), 1) << c.typed;
            EXPECT_EQ(prompts.boxes[0].text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(prompts.boxes.isEmpty()) << c.typed;
        }
    }
    // Names are stored trimmed, otherwise as typed; the label follows; the other edits of the row stay
    // pending, unsaved.
    EXPECT_EQ(stored(QStringLiteral("select name from rule_key where id=5")), QStringLiteral("O'Brien"));
    EXPECT_EQ(stored(QStringLiteral("select g_name from glist where g_id=1")), QStringLiteral("发布组"));
    EXPECT_EQ(child<QLabel>(editor.get(), "DBname")->text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(editor->keytitle->toPlainText(), QStringLiteral("未保存"));
    EXPECT_EQ(keyTitle(5), QStringLiteral("a"));
    // The renamed rule moved to its sorted place: "B" before "O'Brien".
    EXPECT_EQ(node(QStringLiteral("5"))->parent()->indexOfChild(node(QStringLiteral("5"))), 1);
    EXPECT_EQ(editor->shownId(), QStringLiteral("5"));
}

TEST_F(RuleEditorFrameTest, AFailingUniquenessQuerySavesNothing)
{
    open();
    // The rule table is gone: the duplicate test cannot be asked.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("alter table rule_key rename to rule_key_gone")));
    editCell(tree(), index(node(QStringLiteral("6"))), QStringLiteral("新名"));
    EXPECT_EQ(node(QStringLiteral("6"))->text(0), QStringLiteral("B"));
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select name from rule_key_gone where id=6")), QStringLiteral("B"));
}

TEST_F(RuleEditorFrameTest, DragsRulesIntoOtherGroupsButNeverGroups)
{
    open();
    // A rule onto a rule of another group: it joins that group, sorted, and stays selected and shown.
    clickCell(tree(), index(node(QStringLiteral("6"))));
    dropOnto(tree(), index(node(QStringLiteral("6"))), index(node(QStringLiteral("7"))));
    EXPECT_EQ(node(QStringLiteral("6"))->parent(), group(QStringLiteral("乙组")));
    EXPECT_EQ(group(QStringLiteral("乙组"))->child(0)->text(0), QStringLiteral("B"));
    EXPECT_EQ(nodeData(node(QStringLiteral("6"))).Gid, QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("select g_id from rule_key where id=6")), QStringLiteral("2"));
    EXPECT_EQ(current(), QStringLiteral("6"));
    // Onto a group: into that group.
    dropOnto(tree(), index(node(QStringLiteral("6"))), index(group(QStringLiteral("丙组"))));
    EXPECT_EQ(stored(QStringLiteral("select g_id from rule_key where id=6")), QStringLiteral("3"));
    EXPECT_EQ(node(QStringLiteral("6"))->parent(), group(QStringLiteral("丙组")));
    // A group dragged: nothing moves.
    dropOnto(tree(), index(group(QStringLiteral("甲组"))), index(group(QStringLiteral("乙组"))));
    EXPECT_EQ(group(QStringLiteral("甲组"))->parent(), nullptr);
    EXPECT_EQ(tree()->topLevelItemCount(), 3);
    EXPECT_EQ(stored(QStringLiteral("select count(*) from glist where g_type='key'")), QStringLiteral("3"));
    // Onto a rule of its own group: nothing changes.
    dropOnto(tree(), index(node(QStringLiteral("5"))), index(node(QStringLiteral("5"))));
    EXPECT_EQ(stored(QStringLiteral("select g_id from rule_key where id=5")), QStringLiteral("1"));
}

TEST_F(RuleEditorFrameTest, ASwitchIsRefusedWhileTheShownRuleFailsItsCheck)
{
    open();
    editor->refused = QStringLiteral("坏");
    retype(editor->keytitle, QStringLiteral("坏"));
    clickCell(tree(), index(node(QStringLiteral("7"))));
    EXPECT_EQ(current(), QStringLiteral("5"));
    EXPECT_EQ(editor->shownId(), QStringLiteral("5"));
    EXPECT_EQ(tree()->selectedItems(), QList<QTreeWidgetItem *>{node(QStringLiteral("5"))});
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("关键词不合格"));
    EXPECT_EQ(editor->keytitle->toPlainText(), QStringLiteral("坏"));
    // Keys and the menu are refused alike; "应用" and "确定" keep the window open.
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("5"));
    EXPECT_EQ(rightClick(node(QStringLiteral("6"))), nullptr);
    click(editor->okButton());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(keyTitle(5), QStringLiteral("a"));

    // Put right, the switch saves the rule first.
    retype(editor->keytitle, QStringLiteral("好"));
    clickCell(tree(), index(node(QStringLiteral("7"))));
    EXPECT_EQ(current(), QStringLiteral("7"));
    EXPECT_EQ(editor->keytitle->toPlainText(), QStringLiteral("c"));
    EXPECT_EQ(keyTitle(5), QStringLiteral("好"));
    EXPECT_EQ(child<QLabel>(editor.get(), "DBname")->text(), QStringLiteral("C"));
}

TEST_F(RuleEditorFrameTest, ApplyOkCancelAndTheCloseBox)
{
    open();
    // "应用" saves and greys out; the next edit enables it again.
    retype(editor->keytitle, QStringLiteral("第一\n第二"));
    EXPECT_TRUE(editor->applyButton()->isEnabled());
    click(editor->applyButton());
    EXPECT_EQ(keyTitle(5), QStringLiteral("第一\r\n第二")) << "memos store CR LF";
    EXPECT_FALSE(editor->applyButton()->isEnabled());
    retype(editor->keytitle, QStringLiteral("取消掉"));
    EXPECT_TRUE(editor->applyButton()->isEnabled());

    // "取消" drops the pending edit and closes; the rule selected last is remembered.
    clickCell(tree(), index(group(QStringLiteral("乙组"))));
    click(editor->cancelButton());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(keyTitle(5), QStringLiteral("第一\r\n第二"));
    EXPECT_EQ(BaseSettings.recmg, 5) << "a group selected keeps the remembered rule";
    EXPECT_EQ(stored(QStringLiteral("select recmg from base")), QStringLiteral("5"));

    // The close box posts the pending edits while the last check passed.
    open();
    clickCell(tree(), index(node(QStringLiteral("6"))));
    retype(editor->keytitle, QStringLiteral("关窗保存"));
    editor->close();
    EXPECT_EQ(keyTitle(6), QStringLiteral("关窗保存"));
    EXPECT_EQ(stored(QStringLiteral("select recmg from base")), QStringLiteral("6"));

    // After a refused check it drops them.
    open();
    editor->refused = QStringLiteral("坏");
    retype(editor->keytitle, QStringLiteral("坏"));
    click(editor->okButton());
    EXPECT_TRUE(editor->isVisible());
    editor->close();
    EXPECT_EQ(keyTitle(6), QStringLiteral("关窗保存"));

    // "确定" saves and closes.
    open();
    retype(editor->keytitle, QStringLiteral("确定了"));
    click(editor->okButton());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(keyTitle(6), QStringLiteral("确定了"));
}

TEST_F(RuleEditorFrameTest, TheTreeMenuFollowsThePlaceItOpensOn)
{
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("delete from rule_key where id=7")));
    open();
    const auto state = [this](const char *name) -> QString {
        QAction *action = editor->treeAction(name);
        return QString(QLatin1Char(action->isVisible() ? 'v' : 'h')) +
               QString(QLatin1Char(action->isEnabled() ? 'e' : 'd'));
    };
    const struct
    {
        QTreeWidgetItem *at;
        const char *copy, *rename, *del, *exportRule;
    } places[] = {
        {nullptr, "hd", "vd", "vd", "vd"},                       // a hidden action is a disabled one
        {node(QStringLiteral("6")), "ve", "ve", "ve", "vd"},     // export waits for its handler
        {group(QStringLiteral("甲组")), "hd", "ve", "vd", "vd"}, // a group with rules
        {group(QStringLiteral("乙组")), "hd", "ve", "ve", "vd"}, // an empty group
    };
    for (const auto &place : places) {
        QMenu *menu = rightClick(place.at);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(state("CopyI"), QString::fromLatin1(place.copy));
        EXPECT_EQ(state("Rename"), QString::fromLatin1(place.rename));
        EXPECT_EQ(state("Del"), QString::fromLatin1(place.del));
        EXPECT_EQ(state("ruleo"), QString::fromLatin1(place.exportRule));
        EXPECT_EQ(state("rulei"), QStringLiteral("vd"));
        if (place.at) {
            EXPECT_EQ(tree()->currentItem(), place.at) << "the node under the mouse is selected";
        }
        menu->hide();
        QCoreApplication::processEvents();
    }
    QStringList captions;
    for (QAction *action : editor->findChild<QMenu *>(QStringLiteral("PM_Tkey"))->actions())
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions.join(u' '),
              QStringLiteral("添加规则 复制规则 添加组 - 展开全部 折叠全部 - 重命名 删除 - 导入... 导出..."));

    bool exported = false;
    editor->setRuleTextHandlers([] {}, [&exported] { exported = true; });
    ASSERT_NE(rightClick(node(QStringLiteral("6"))), nullptr);
    EXPECT_EQ(state("ruleo"), QStringLiteral("ve"));
    editor->treeAction("ruleo")->trigger();
    EXPECT_TRUE(exported);
}

TEST_F(RuleEditorFrameTest, AddCopyAndDeleteShowWhatTheySelect)
{
    open();
    retype(editor->keytitle, QStringLiteral("复制前的修改"));
    // Copying saves the shown rule first and shows the copy.
    editor->treeAction("CopyI")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(keyTitle(5), QStringLiteral("复制前的修改"));
    const QString copy = current();
    EXPECT_NE(copy, QStringLiteral("5"));
    EXPECT_EQ(editor->shownId(), copy);
    EXPECT_EQ(tree()->currentItem()->text(0), QStringLiteral("A(1)"));
    EXPECT_EQ(editor->keytitle->toPlainText(), QStringLiteral("复制前的修改"));
    // Its caption is being edited; Escape keeps the name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // "新建规则" adds a rule to the selected rule's group and starts its rename.
    click(child<QToolButton>(editor.get(), "btn_addmg"));
    const QString added = current();
    EXPECT_EQ(tree()->currentItem()->text(0), QStringLiteral("新建项"));
    EXPECT_EQ(tree()->currentItem()->parent(), group(QStringLiteral("甲组")));
    EXPECT_EQ(editor->shownId(), added);
    QWidget *captionEditor = QApplication::focusWidget();
    ASSERT_NE(captionEditor, tree());
    typeText(captionEditor, QStringLiteral("新规则"));
    QTest::keyClick(captionEditor, Qt::Key_Return);
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(stored(QStringLiteral("select name from rule_key where id=") + added),
              QStringLiteral("新规则"));

    // Deleting asks first; No keeps the rule.
    prompts.answers = {Prompts::No};
    editor->treeAction("Del")->trigger();
    EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("是否要删除？"));
    EXPECT_EQ(prompts.boxes.last().caption, QStringLiteral("询问"));
    EXPECT_EQ(prompts.boxes.last().icon, Prompts::Icon::Question);
    EXPECT_NE(node(added), nullptr);
    // Yes deletes the shown rule; the next node takes the selection and is shown.
    clickCell(tree(), index(node(copy)));
    prompts.answers = {Prompts::Yes};
    editor->treeAction("Del")->trigger();
    EXPECT_EQ(node(copy), nullptr);
    EXPECT_EQ(stored(QStringLiteral("select count(*) from rule_key where id=") + copy), QStringLiteral("0"));
    EXPECT_EQ(current(), QStringLiteral("6"));
    EXPECT_EQ(editor->shownId(), QStringLiteral("6"));
    EXPECT_EQ(editor->keytitle->toPlainText(), QStringLiteral("b"));
}

TEST_F(RuleEditorFrameTest, NoRuleShownWhenTheLastGoesOrAnotherProgramDeletedIt)
{
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("delete from rule_key where id=7")));
    open();
    // Another program deletes the shown rule; the next save finds nothing to show.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("delete from rule_key where id=5")));
    retype(editor->keytitle, QStringLiteral("写不进去"));
    click(editor->applyButton());
    EXPECT_EQ(editor->shownId(), QString());
    EXPECT_FALSE(editor->keytitle->isEnabled());
    EXPECT_EQ(editor->keytitle->toPlainText(), QString());
    EXPECT_EQ(child<QLabel>(editor.get(), "DBname")->text(), QString());
    // Selecting it in the tree shows nothing either.
    clickCell(tree(), index(node(QStringLiteral("5"))));
    EXPECT_EQ(editor->shownId(), QString());

    // Deleting the last rule of the tree leaves no rule shown; "确定" closes all the same.
    clickCell(tree(), index(node(QStringLiteral("6"))));
    EXPECT_EQ(editor->keytitle->toPlainText(), QStringLiteral("b"));
    prompts.answers = {Prompts::Yes, Prompts::Yes};
    editor->treeAction("Del")->trigger();
    clickCell(tree(), index(node(QStringLiteral("5"))));
    editor->treeAction("Del")->trigger();
    EXPECT_EQ(editor->shownId(), QString());
    EXPECT_EQ(editor->keytitle->toPlainText(), QString());
    click(editor->okButton());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(RuleEditorFrameTest, ADatabaseThatCannotBeReadKeepsTheWindowShut)
{
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("drop table glist")));
    QPointer<FakeEditor> window = new FakeEditor;
    EXPECT_FALSE(window->openRules());
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("数据初始失败，请确认没有其他应用程序打开数据库！"));
    delete window;
}
