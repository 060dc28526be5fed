// The page "数据整理" of the collection-rule editor on a program folder of its own, driven with real clicks
// and keys: the group list, the rule grid with its cell editor, presets and row buttons, what each save
// writes into zhengliname and zhengliitem, and the data items' jumps to their groups.
#include "cjeditorfixture.h"

#include "gui/frm_editor.h"
#include "windows/rulecj/cjcleaning.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString block(const QString &name, const QString &body)
{
    return QStringLiteral("<@") + name + QStringLiteral("@>") + body + QStringLiteral("<@/") + name +
           QStringLiteral("@>");
}

const QString AbcBlock =
    block(QStringLiteral("abc"), QStringLiteral("<%~%>前<%br%>后<%=%>x<%~%>y<%=%>z<%~%>"));
const QString OtherBlock = block(QStringLiteral("Other"), QStringLiteral("<%~%>o<%=%>p<%~%>"));
const QString DottedBlock = block(QStringLiteral("a.b(c)"), QStringLiteral("<%~%>q<%=%>r<%~%>"));

class CjCleaningTest : public CjEditorFixture
{
protected:
    void SetUp() override
    {
        CjEditorFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        Json configs = Json::object();
        configs["pageconfig"] =
            R"({"内容页":{"items":{"标题":null,"作者":{"mod":0,"zlgroup":"abc","hzlgroup":"Other"}}}})";
        ASSERT_TRUE(folder.exec(
            folder.baseDb(),
            QStringLiteral("insert into glist(g_id,g_name,g_type) values(1,'新闻组','cj');"
                           "insert into rule_c(id,name,g_id,zhengliname,zhengliitem,configs) values"
                           "(5,'新闻',1,%1,%2,%3),(6,'图片',1,'','','');")
                .arg(quoted(QStringLiteral("abc\r\nOther\r\na.b(c)")),
                     quoted(AbcBlock + CrLf + OtherBlock + CrLf + DottedBlock),
                     quoted(JsonText::write(configs)))));
        // A rule saves only with the attributes whose links are made absolute.
        ASSERT_TRUE(folder.exec(folder.baseDb(),
                                QStringLiteral("update rule_c set urlattr='href'||char(13,10)||'src'")));
        BaseSettings.reccj = 5;
    }

    void openCleaning()
    {
        open();
        ASSERT_TRUE(clickTab(field<QTabWidget>("pagecontrol"), QStringLiteral("数据整理")));
    }
    QListWidget *groups() { return field<QListWidget>("Lzlnames"); }
    QTableView *grid() { return field<QTableView>("zlitems"); }
    QLineEdit *name() { return field<QLineEdit>("zlname"); }
    QString cell(int row, int column) { return grid()->model()->index(row, column).data().toString(); }
    int rows() { return grid()->model()->rowCount(); }
    QModelIndex index(int row, int column) { return grid()->model()->index(row, column); }
};

} // namespace

TEST_F(CjCleaningTest, AGroupShowsItsRules)
{
    openCleaning();
    EXPECT_FALSE(window->applyButton()->isEnabled()) << "the page switch is no edit";
    EXPECT_EQ(texts(groups()).join(u' '), QStringLiteral("abc Other a.b(c)"));
    EXPECT_EQ(name()->text(), QString());
    for (const char *disabled : {"TB13", "btn_zlitemadd", "btn_zlitemdel"})
        EXPECT_FALSE(field<QToolButton>(disabled)->isEnabled()) << disabled;
    EXPECT_FALSE(field<QPushButton>("btn_zlsave")->isEnabled());

    clickItem(groups(), 0);
    EXPECT_EQ(name()->text(), QStringLiteral("abc"));
    ASSERT_EQ(rows(), 2);
    // "<%br%>" between two words: one row with a line break.
    EXPECT_EQ(cell(0, 0), QStringLiteral("前\r\n后"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("x"));
    EXPECT_EQ(grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("规则"));
    EXPECT_EQ(grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("替换值"));
    EXPECT_EQ(grid()->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    EXPECT_TRUE(field<QToolButton>("TB13")->isEnabled());
    EXPECT_TRUE(field<QToolButton>("btn_zlitemadd")->isEnabled());
    EXPECT_FALSE(field<QToolButton>("btn_zlitemdel")->isEnabled());
    clickCell(grid(), index(1, 1));
    EXPECT_TRUE(field<QToolButton>("btn_zlitemdel")->isEnabled());
    // Looking is no edit: "应用" waits for one, also after the name was visited and left for another group.
    EXPECT_FALSE(window->applyButton()->isEnabled());
    click(name());
    clickItem(groups(), 1);
    EXPECT_EQ(name()->text(), QStringLiteral("Other"));
    clickItem(groups(), 0);
    EXPECT_FALSE(window->applyButton()->isEnabled());

    // Saved unchanged: the line break written back raw, the group's block moved to the end.
    click(field<QPushButton>("btn_zlsave"));
    EXPECT_EQ(stored("zhengliitem"),
              OtherBlock + CrLf + DottedBlock + CrLf +
                  block(QStringLiteral("abc"), QStringLiteral("<%~%>前\r\n后<%=%>x<%~%>y<%=%>z<%~%>")));
    EXPECT_EQ(stored("zhengliname"), QStringLiteral("abc\r\nOther\r\na.b(c)"));
    EXPECT_TRUE(window->applyButton()->hasFocus());
}

TEST_F(CjCleaningTest, NamesAreCheckedIgnoringCaseAndKeptStorable)
{
    openCleaning();
    clickItem(groups(), 1);
    const struct
    {
        const char *typed;
        const char *message;
    } refused[] = {
        {"ABC", "整理组名称重复，请修改"},
        {"x@>y", "整理组名称不能含有“<@”、“@>”或换行符"},
        {"  ", "整理组名称不能为空"},
    };
    for (const auto &name : refused) {
        retype(this->name(), QString::fromUtf8(name.typed));
        // The press takes the focus from the name: its exit check answers, once.
        click(field<QPushButton>("btn_zlsave"));
        QTest::qWait(20);
        EXPECT_EQ(newBoxes(), QStringList{QString::fromUtf8(name.message)}) << name.typed;
        EXPECT_TRUE(this->name()->hasFocus());
    }
    EXPECT_EQ(stored("zhengliitem"), AbcBlock + CrLf + OtherBlock + CrLf + DottedBlock);
    EXPECT_EQ(texts(groups()).join(u' '), QStringLiteral("abc Other a.b(c)"));

    // Leaving the name saves as "保存" does: a refusal keeps the focus in the name.
    retype(name(), QStringLiteral("abc"));
    leave(name());
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("整理组名称重复，请修改")});
    EXPECT_TRUE(name()->hasFocus());
    retype(name(), QStringLiteral("新.名"));
    leave(name());
    EXPECT_EQ(newBoxes(), QStringList());
    EXPECT_EQ(texts(groups()).join(u' '), QStringLiteral("abc 新.名 a.b(c)"));
    EXPECT_EQ(stored("zhengliname"), QStringLiteral("abc\r\n新.名\r\na.b(c)"));
    EXPECT_EQ(stored("zhengliitem"), AbcBlock + CrLf + CrLf + DottedBlock + CrLf +
                                         block(QStringLiteral("新.名"), QStringLiteral("<%~%>o<%=%>p<%~%>")));

    // A data item naming the old group keeps the old name.
    EXPECT_EQ(JsonText::readText(storedConfigs(), "pageconfig").contains(QStringLiteral("\"Other\"")), true);
}

TEST_F(CjCleaningTest, CellChangesSaveAsTheGridStandsAndSaveChecksTheRows)
{
    openCleaning();
    clickItem(groups(), 2);
    // A row with only a replacement: the cell change stores it ...
    click(field<QToolButton>("btn_zlitemadd"));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(grid()->currentIndex(), index(1, 0));
    editCell(grid(), index(1, 1), QStringLiteral("only"));
    EXPECT_EQ(newBoxes(), QStringList());
    EXPECT_EQ(stored("zhengliitem"),
              AbcBlock + CrLf + OtherBlock + CrLf +
                  block(QStringLiteral("a.b(c)"), QStringLiteral("<%~%>q<%=%>r<%~%><%=%>only<%~%>")));
    EXPECT_TRUE(field<QPushButton>("btn_zlsave")->isEnabled());
    // ... "保存" refuses it with its find cell selected, and writes nothing.
    click(field<QPushButton>("btn_zlsave"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("规则不能为空，请修改")});
    EXPECT_EQ(grid()->currentIndex(), index(1, 0));
    EXPECT_TRUE(grid()->hasFocus());

    // The find text typed in place; an empty row left by "+" goes at the next save.
    editCell(grid(), index(1, 0), QStringLiteral("找"));
    click(field<QToolButton>("btn_zlitemadd"));
    click(field<QPushButton>("btn_zlsave"));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(stored("zhengliitem"),
              AbcBlock + CrLf + OtherBlock + CrLf +
                  block(QStringLiteral("a.b(c)"), QStringLiteral("<%~%>q<%=%>r<%~%>找<%=%>only<%~%>")));
}

TEST_F(CjCleaningTest, TheCellButtonEditsInTheTagEditor)
{
    openCleaning();
    clickItem(groups(), 0);
    doubleClickCell(grid(), index(0, 0));
    auto *editor = grid()->findChild<QLineEdit *>(QStringLiteral("celledit"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isReadOnly()) << "a text with a line break is edited in the tag editor";
    {
        ModalAnswer tagEditor([](QWidget *dialog) {
            EXPECT_EQ(Tfrm_editor::editorMode(), 1);
            auto *content = child<QPlainTextEdit>(dialog, "content");
            EXPECT_EQ(content->toPlainText(), QStringLiteral("前\n后"));
            content->setFocus();
            content->moveCursor(QTextCursor::End);
            typeText(content, QStringLiteral("<%var%>"));
            clickChild(dialog, "btn_ok");
        });
        click(grid()->findChild<QToolButton *>(QStringLiteral("btn_celledit")));
    }
    QTest::qWait(20);
    EXPECT_EQ(cell(0, 0), QStringLiteral("前\r\n后<%var%>"));
    EXPECT_EQ(
        stored("zhengliitem"),
        OtherBlock + CrLf + DottedBlock + CrLf +
            block(QStringLiteral("abc"), QStringLiteral("<%~%>前\r\n后<%var%><%=%>x<%~%>y<%=%>z<%~%>")));

    // The replacement column opens it in mode 2; cancelled, the cell stays.
    doubleClickCell(grid(), index(1, 1));
    {
        ModalAnswer tagEditor([](QWidget *dialog) {
            EXPECT_EQ(Tfrm_editor::editorMode(), 2);
            clickChild(dialog, "btn_cancel");
        });
        click(grid()->findChild<QToolButton *>(QStringLiteral("btn_celledit")));
    }
    QTest::keyClick(grid()->findChild<QLineEdit *>(QStringLiteral("celledit")), Qt::Key_Escape);
    EXPECT_EQ(cell(1, 1), QStringLiteral("z"));
}

TEST_F(CjCleaningTest, PresetsAndRowButtonsWaitForTheNextSave)
{
    openCleaning();
    clickItem(groups(), 1);
    const QString before = stored("zhengliitem");
    click(window->applyButton());
    click(field<QToolButton>("TB13"));
    ASSERT_EQ(rows(), 17);
    EXPECT_EQ(cell(1, 0), QStringLiteral("<iframe<%var%></iframe>"));
    EXPECT_EQ(cell(16, 0), QStringLiteral(" on<%var%>=\"<%var%>\""));
    EXPECT_EQ(cell(16, 1), QString());
    EXPECT_EQ(stored("zhengliitem"), before);
    EXPECT_TRUE(window->applyButton()->isEnabled());
    EXPECT_TRUE(field<QPushButton>("btn_zlsave")->isEnabled());

    // The drop-down's last preset: two rows that leave one line break.
    QMenu *menu = field<QToolButton>("TB13")->menu();
    ASSERT_EQ(menu->actions().size(), 17);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("默认整理规则"));
    menu->actions().last()->trigger();
    ASSERT_EQ(rows(), 19);
    EXPECT_EQ(cell(18, 0), QStringLiteral("<%crlf%>"));
    EXPECT_EQ(cell(18, 1), QStringLiteral("\r\n"));

    // Row buttons: the last row up, then deleted; the selection keeps its column.
    clickCell(grid(), index(18, 1));
    click(field<QToolButton>("btn_zlitemup"));
    EXPECT_EQ(grid()->currentIndex(), index(17, 1));
    EXPECT_EQ(cell(17, 0), QStringLiteral("<%crlf%>"));
    click(field<QToolButton>("btn_zlitemdel"));
    EXPECT_EQ(rows(), 18);
    EXPECT_EQ(grid()->currentIndex(), index(17, 1));
    EXPECT_EQ(stored("zhengliitem"), before);

    click(field<QPushButton>("btn_zlsave"));
    CleaningGroupsModel reread;
    reread.load(stored("zhengliname"), stored("zhengliitem"));
    const QList<CleaningRule> rules = reread.rules(reread.indexOf(QStringLiteral("Other")));
    ASSERT_EQ(rules.size(), 18);
    EXPECT_EQ(rules[17].find, QStringLiteral("<%crlf%><%blank%>"));
    EXPECT_EQ(rules[17].replacement, QStringLiteral("\r\n"));
}

TEST_F(CjCleaningTest, GroupsAreAddedCopiedDeletedImportedAndExported)
{
    ASSERT_TRUE(
        folder.exec(folder.baseDb(),
                    QStringLiteral("update rule_c set zhengliname=zhengliname||char(13,10)||'新整理组1'||"
                                   "char(13,10)||'新整理组3' where id=5")));
    openCleaning();
    // "增加": the smallest free number; nothing written until a save.
    click(field<QPushButton>("btn_zladd"));
    EXPECT_EQ(groups()->currentItem()->text(), QStringLiteral("新整理组2"));
    EXPECT_EQ(name()->text(), QStringLiteral("新整理组2"));
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(stored("zhengliname").contains(QStringLiteral("新整理组2")));

    // "复制" twice.
    clickItem(groups(), 0);
    click(field<QPushButton>("btn_zlcopy"));
    clickItem(groups(), 0);
    click(field<QPushButton>("btn_zlcopy"));
    EXPECT_EQ(groups()->currentItem()->text(), QStringLiteral("复制于abc1"));
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(stored("zhengliname").endsWith(QStringLiteral("复制于abc\r\n复制于abc1\r\n")));
    EXPECT_TRUE(stored("zhengliitem")
                    .endsWith(block(QStringLiteral("复制于abc1"),
                                    QStringLiteral("<%~%>前<%br%>后<%=%>x<%~%>y<%=%>z<%~%>"))));

    // "删除" without asking: only its own block goes (a name with a full stop and parentheses).
    clickItem(groups(), 2);
    EXPECT_EQ(name()->text(), QStringLiteral("a.b(c)"));
    click(field<QPushButton>("btn_zldel"));
    EXPECT_EQ(newBoxes(), QStringList());
    EXPECT_FALSE(stored("zhengliitem").contains(QStringLiteral("a.b(c)")));
    EXPECT_TRUE(stored("zhengliitem").contains(OtherBlock));
    EXPECT_EQ(groups()->currentRow(), 2);

    // Import and export go to the rule text window (its own tests); here export hands over the selected
    // group's text, and needs a selection.
    EXPECT_TRUE(field<QPushButton>("btn_zlin")->isEnabled());
    QString exported;
    window->cleaningGroups()->setRuleTextHandlers([] {},
                                                  [&exported](const QString &text) { exported = text; });
    clickItem(groups(), 1);
    click(field<QPushButton>("btn_zlout"));
    EXPECT_EQ(exported, QStringLiteral("<%~%>\r\no<%=%>p\r\n<%~%>"));
    EXPECT_EQ(window->cleaningGroups()->importGroup(QStringLiteral("\r\n<%~%>i<%=%>j<%~%>\r\n")),
              QStringLiteral("导入整理组"));
    EXPECT_EQ(window->cleaningGroups()->importGroup(QStringLiteral("<%~%>k<%=%>l<%~%>")),
              QStringLiteral("导入整理组1"));
    // The list as written by the copies (with the added "新整理组2"), less the deleted group, and the two.
    EXPECT_EQ(groups()->count(), 9);
    EXPECT_EQ(groups()->currentRow(), -1);
    click(field<QPushButton>("btn_zlout"));
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("没有选择要导出的整理组")});
    click(field<QPushButton>("btn_zldel"));
    click(field<QPushButton>("btn_zlcopy"));
    EXPECT_EQ(newBoxes(), (QStringList{QStringLiteral("没有选择要删除的整理组"),
                                       QStringLiteral("没有选择要复制的整理组")}));
}

TEST_F(CjCleaningTest, DataItemsPickAndOpenTheirGroups)
{
    open();
    showPage("pagecontrol", QStringLiteral("数据项"));
    clickItem(field<QListWidget>("Litems"), 1);
    auto *before = field<QComboBox>("itemglz");
    EXPECT_EQ(before->currentText(), QStringLiteral("abc"));
    EXPECT_EQ(field<QComboBox>("itemhzl")->currentText(), QStringLiteral("Other"));
    EXPECT_EQ(before->itemText(0), QString());

    // A group added on the cleaning page shows when the drop-down opens; the choice stays.
    showPage("pagecontrol", QStringLiteral("数据整理"));
    click(field<QPushButton>("btn_zladd"));
    click(field<QPushButton>("btn_zlsave"));
    showPage("pagecontrol", QStringLiteral("数据项"));
    before->showPopup();
    QStringList entries;
    for (int i = 0; i < before->count(); ++i)
        entries.append(before->itemText(i));
    before->hidePopup();
    EXPECT_EQ(entries.join(u'|'), QStringLiteral("|abc|Other|a.b(c)|新整理组1"));
    EXPECT_EQ(before->currentText(), QStringLiteral("abc"));

    // The jump to the item's after-group.
    click(field<QToolButton>("btn_tohzl"));
    EXPECT_EQ(field<QTabWidget>("pagecontrol")->currentWidget(), window->page(CjPage::Cleaning));
    EXPECT_EQ(groups()->currentItem()->text(), QStringLiteral("Other"));
    EXPECT_EQ(name()->text(), QStringLiteral("Other"));
    EXPECT_TRUE(groups()->hasFocus());
}

TEST_F(CjCleaningTest, BrokenBlocksAndTwoThousandRules)
{
    // An unclosed block: the groups that can be read show, the rest shows no rules.
    QString many = QStringLiteral("<%~%>");
    for (int i = 0; i < 2000; ++i)
        many += QStringLiteral("找%1<%=%>换%1<%~%>").arg(i);
    ASSERT_TRUE(folder.exec(
        folder.baseDb(),
        QStringLiteral("update rule_c set zhengliname=%1, zhengliitem=%2 where id=5")
            .arg(quoted(QStringLiteral("大组\r\n断组")),
                 quoted(block(QStringLiteral("大组"), many) + QStringLiteral("\r\n<@断组@><%~%>a<%=%>b")))));
    openCleaning();
    clickItem(groups(), 1);
    EXPECT_EQ(rows(), 0);
    QElapsedTimer clock;
    clock.start();
    clickItem(groups(), 0);
    EXPECT_EQ(rows(), 2000);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(cell(1999, 1), QStringLiteral("换1999"));

    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    window->grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/cjcleaning-") + QGuiApplication::platformName() +
                        QStringLiteral("-数据整理.png"));
}

// A key typed into the cell Tab went to starts editing it with that key, as in every grid: from a cell
// only selected, and from a cell whose editor Tab left.
TEST_F(CjCleaningTest, TypingIntoACellReachedByTabEditsIt)
{
    // Each key goes where the keyboard is at the time, as a user's keys do.
    const auto typed = [](const QString &keys) {
        for (const QChar key : keys)
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    };
    const auto enter = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(0); // the delegate commits in a queued call
        QCoreApplication::processEvents();
    };
    openCleaning();
    clickItem(groups(), 0);
    clickCell(grid(), index(1, 0));
    QTest::keyClick(grid(), Qt::Key_Tab);
    ASSERT_EQ(grid()->currentIndex(), index(1, 1));
    typed(QStringLiteral("new"));
    enter();
    EXPECT_EQ(cell(1, 1), QStringLiteral("new"));
    EXPECT_TRUE(stored("zhengliitem").contains(QStringLiteral("<%~%>y<%=%>new<%~%>")));

    // Typed into the find cell, Tab to its replacement, typed on (in Chinese through the input method).
    clickCell(grid(), index(1, 0));
    typed(QStringLiteral("f"));
    ASSERT_NE(QApplication::focusWidget(), grid()) << "the key opened the cell";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(grid()->currentIndex(), index(1, 1));
    ASSERT_TRUE(grid()->isAncestorOf(QApplication::focusWidget())) << "the keyboard stays in the grid";
    typeText(QApplication::focusWidget(), QStringLiteral("替换"));
    enter();
    EXPECT_EQ(cell(1, 0), QStringLiteral("f"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("替换"));
}
