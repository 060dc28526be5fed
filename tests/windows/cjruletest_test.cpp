// The rule tester in the collection-rule editor, on a program folder of its own and the loopback fixture
// site, driven with real clicks and keys: what the editor shows is what is tested, nothing else is saved,
// nothing runs under a test, and the log and input windows.
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/rules/pageconfig.h"
#include "gui/frm_help.h"
#include "gui/grouptreeview.h"
#include "gui/ruletree.h"
#include "gui/widenumberedit.h"
#include "support/fixturesite.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "support/rows.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/ruletest/cjruletest.h"
#include "windows/ruletest/frm_info.h"
#include "windows/ruletest/frm_testin.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class CjRuleTestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        LoadBaseSettings();
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
        // The program's idle service: events are dispatched while a fetch waits.
        services().idle = [] { QCoreApplication::processEvents(); };
    }
    void TearDown() override
    {
        delete window;
        CloseHelp();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BaseSettings = TRDATABASE();
    }

    void open(const QVariantMap &rule)
    {
        QVariantMap columns = rule;
        columns[QStringLiteral("g_id")] = 1;
        // What "应用" checks beyond the list pages.
        columns[QStringLiteral("urlattr")] = QStringLiteral("src\r\nhref");
        ASSERT_TRUE(folder.exec(folder.baseDb(),
                                QStringLiteral("insert into glist(g_id,g_name,g_type) values(1,'组','cj')")));
        ruleId = insertTestRow(DM->FConnbase(), QStringLiteral("rule_c"), columns);
        ASSERT_GT(ruleId, 0);
        BaseSettings.reccj = ruleId;
        window = new TFrm_pz_cj;
        ASSERT_TRUE(window->openRules());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        showPage("pagecontrol", QStringLiteral("列表设置"));
    }
    template <typename T> T *field(const char *name) { return child<T>(window, name); }
    QPlainTextEdit *memo(const char *name) { return field<QPlainTextEdit>(name); }
    void showPage(const char *tabs, const QString &caption)
    {
        auto *control = field<QTabWidget>(tabs);
        for (int i = 0; i < control->count(); ++i)
            if (control->tabText(i) == caption)
                control->setCurrentIndex(i);
    }
    void retype(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }
    QString stored(const char *column) const
    {
        return folder
            .value(folder.baseDb(),
                   QStringLiteral("select %1 from rule_c where id=%2").arg(QLatin1String(column)).arg(ruleId))
            .toString();
    }
    TFrm_info *log() const { return window->ruleTest()->logWindow(); }
    QString logText() const { return log() ? log()->text() : QString(); }

    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    RunStateGuard cleanRunState;
    ServicesGuard savedServices;
    FixtureSite site;
    int ruleId = 0;
    QPointer<TFrm_pz_cj> window;
};

} // namespace

// The test reads the rule as the window shows it, its unsaved edit included; afterwards the row is as it
// was stored and the edit still waits for "应用". The log window: on top, at the bottom left, the trace.
TEST_F(CjRuleTestTest, TheShownRuleIsTestedAndNothingIsSaved)
{
    open(site.utf8ListRule());
    for (const char *name : {"TB2_1", "TB3_1", "TB4_1"})
        EXPECT_TRUE(field<QToolButton>(name)->isEnabled()) << name;
    click(window->applyButton());
    retype(memo("Urlfile"), QStringLiteral("<%fileid%>?edited=1"));
    ASSERT_TRUE(window->applyButton()->isEnabled());

    click(field<QToolButton>("TB4_1"));
    ASSERT_NE(log(), nullptr);
    EXPECT_TRUE(logText().contains(site.url(QStringLiteral("/utf8/a/1.html?edited=1"))));
    EXPECT_TRUE(logText().contains(QStringLiteral(">>文章网址合成：")));
    EXPECT_FALSE(runState().Working);
    // Nothing written, nothing lost.
    EXPECT_TRUE(stored("Urlfile").isEmpty());
    EXPECT_TRUE(stored("testurl").isEmpty());
    EXPECT_EQ(memo("Urlfile")->toPlainText(), QStringLiteral("<%fileid%>?edited=1"));
    EXPECT_TRUE(window->applyButton()->isEnabled());
    EXPECT_TRUE(window->okButton()->isEnabled());
    EXPECT_TRUE(window->tree()->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());

    TFrm_info *info = log();
    EXPECT_EQ(info->windowTitle(), QStringLiteral("信息窗"));
    EXPECT_TRUE(info->windowFlags() & Qt::WindowStaysOnTopHint);
    auto *header = child<QLabel>(info, "headp");
    EXPECT_EQ(header->text(), QStringLiteral("下栏显示步进式采集规则测试结果"));
    EXPECT_EQ(header->palette().color(QPalette::WindowText), QColor(0, 77, 153));
    // Its frame at the bottom left of the available area, once a window manager (if any) has framed it.
    const QRect area = info->screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->frameGeometry().bottomLeft() == area.bottomLeft(); }))
        << "frame " << ::testing::PrintToString(info->frameGeometry()) << " in "
        << ::testing::PrintToString(area);
    EXPECT_TRUE(area.contains(info->frameGeometry()));
    // The next test starts with a log of its own.
    click(field<QToolButton>("TB2_1"));
    EXPECT_FALSE(logText().contains(QStringLiteral(">>文章网址合成：")));
    EXPECT_TRUE(logText().contains(QStringLiteral(">>列表区域（<%content%>）：")));
    // "确定" closes it, and the rest of a test would stay quiet.
    click(child<QPushButton>(log(), "btn_do"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(log(), nullptr);
    EXPECT_TRUE(runState().StopRequested);
}

// A level saved with its page's "保存" but not applied is what the multi-level test walks; the buttons act
// only with a level selected.
TEST_F(CjRuleTestTest, ASavedLevelIsTestedBeforeItIsApplied)
{
    open(site.multiListRule());
    showPage("pclist", QStringLiteral("多层列表"));
    click(field<QToolButton>("btn_TestMlistfx"));
    EXPECT_EQ(log(), nullptr) << "no level selected";

    auto *levels = field<QListWidget>("Llistpages");
    clickCell(levels, levels->model()->index(0, 0));
    retype(field<WideNumberEdit>("listpagenum"), QStringLiteral("2"));
    click(field<QPushButton>("btn_savelistpage"));
    const QString storedConfigs = stored("configs");
    click(field<QToolButton>("btn_TestMlistfx"));
    const QString trace = logText();
    EXPECT_TRUE(trace.contains(QStringLiteral(">>开始测试列表页面[栏目页]"))) << qPrintable(trace);
    EXPECT_TRUE(trace.contains(QStringLiteral("\n2.\n")));
    EXPECT_FALSE(trace.contains(QStringLiteral("\n3.\n")))
        << "the saved number of entries, not the stored one";
    EXPECT_FALSE(trace.contains(QStringLiteral(">>下级网址合成："))) << "the analysis of the selected level";
    EXPECT_EQ(stored("configs"), storedConfigs);
    EXPECT_FALSE(field<QPushButton>("btn_savelistpage")->isEnabled());
    EXPECT_TRUE(window->applyButton()->isEnabled());
}

// While a test fetches (events dispatched) the test buttons, "应用", "确定" and the tree are disabled and a
// second click starts nothing; closing the log window ends the test at once, and everything comes back.
TEST_F(CjRuleTestTest, NothingElseRunsUnderATest)
{
    open(site.utf8ListRule(QStringLiteral("/stall.html")));
    click(window->applyButton());
    bool checked = false;
    Installed idle(services().idle, [&] {
        QCoreApplication::processEvents();
        if (checked || site.requestsTo(QStringLiteral("/stall.html")).isEmpty())
            return;
        checked = true;
        EXPECT_FALSE(field<QToolButton>("TB2_1")->isEnabled());
        EXPECT_FALSE(window->applyButton()->isEnabled());
        EXPECT_FALSE(window->okButton()->isEnabled());
        EXPECT_FALSE(window->tree()->isEnabled());
        EXPECT_TRUE(QApplication::overrideCursor());
        click(field<QToolButton>("TB3_1"));
        EXPECT_EQ(site.requestsTo(QStringLiteral("/stall.html")).size(), 1);
        ASSERT_NE(log(), nullptr);
        log()->close();
    });
    click(field<QToolButton>("TB2_1"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(site.requestsTo(QStringLiteral("/stall.html")).size(), 1);
    EXPECT_TRUE(field<QToolButton>("TB2_1")->isEnabled());
    EXPECT_FALSE(window->applyButton()->isEnabled()) << "as it was before the test";
    EXPECT_TRUE(window->okButton()->isEnabled());
    EXPECT_TRUE(window->tree()->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_FALSE(runState().Working);
    EXPECT_FALSE(runState().StopRequested);
}

// "取消" during a test: the test stops, and the window closes once the test has returned.
TEST_F(CjRuleTestTest, TheEditorClosesAfterTheTestReturned)
{
    open(site.utf8ListRule(QStringLiteral("/stall.html")));
    bool clicked = false;
    Installed idle(services().idle, [&] {
        QCoreApplication::processEvents();
        if (clicked || site.requestsTo(QStringLiteral("/stall.html")).isEmpty())
            return;
        clicked = true;
        click(window->cancelButton());
        EXPECT_TRUE(window->isVisible()) << "not while the test runs";
    });
    click(field<QToolButton>("TB2_1"));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window || !window->isVisible(); }));
}

// The input window: the prompt, the URL bar, Enter in the address box fetching into the content box, only
// the first line of the address kept, "测试" giving the content; closing requests a stop.
TEST_F(CjRuleTestTest, TheInputWindow)
{
    QStringList fetched;
    TestInputRequest request{.prompt = QStringLiteral("请在内容栏输入“标题”数据项所在页面的源代码"),
                             .urlBar = true,
                             .url = QStringLiteral("http://old.example/"),
                             .content = QString(),
                             .fetch = [&](const QString &url) {
                                 fetched.append(url);
                                 return QStringLiteral("<h1>页</h1>");
                             }};
    std::optional<QString> result;
    {
        ModalAnswer answer([&](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("规则测试"));
            EXPECT_GE(dialog->minimumWidth(), 400);
            EXPECT_GE(dialog->minimumHeight(), 300);
            EXPECT_EQ(child<QLabel>(dialog, "headp")->text(), request.prompt);
            EXPECT_TRUE(child<QGroupBox>(dialog, "purl")->isVisible());
            auto *link = child<QPlainTextEdit>(dialog, "mlink");
            EXPECT_EQ(link->toPlainText(), QStringLiteral("http://old.example/"));
            link->setFocus();
            QTest::keyClick(link, Qt::Key_A, Qt::ControlModifier);
            typeText(link, QStringLiteral(" http://new.example/a \nsecond line"));
            QTest::keyClick(link, Qt::Key_Return);
            EXPECT_EQ(link->toPlainText(), QStringLiteral("http://new.example/a"));
            auto *content = child<QPlainTextEdit>(dialog, "Mcontent");
            EXPECT_EQ(content->toPlainText(), QStringLiteral("<h1>页</h1>"));
            content->moveCursor(QTextCursor::End);
            typeText(content, QStringLiteral("加"));
            clickChild(dialog, "btn_Indo");
        });
        result = AskTestInput(request);
    }
    EXPECT_EQ(fetched, QStringList{QStringLiteral("http://new.example/a")});
    EXPECT_EQ(result, QStringLiteral("<h1>页</h1>加"));
    EXPECT_TRUE(runState().StopRequested);

    request.urlBar = false;
    request.content = QStringLiteral("http://a.example/list_5.html");
    {
        ModalAnswer answer([&](QWidget *dialog) {
            EXPECT_FALSE(child<QGroupBox>(dialog, "purl")->isVisible());
            EXPECT_EQ(child<QPlainTextEdit>(dialog, "Mcontent")->toPlainText(), request.content);
            clickChild(dialog, "btn_incancel");
        });
        result = AskTestInput(request);
    }
    EXPECT_FALSE(result);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pictures of the three windows (under Xvfb with the CJK font too): the log after a list test, the input
// window, the import and export window with a rule text.
TEST_F(CjRuleTestTest, PicturesOfTheWindows)
{
    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    const QString prefix = QStringLiteral(OV_SCREENSHOT_DIR "/ruletest-") + QGuiApplication::platformName();
    open(site.gbkListRule());
    click(field<QToolButton>("TB3_1"));
    ASSERT_NE(log(), nullptr);
    EXPECT_TRUE(log()->grab().save(prefix + QStringLiteral("-TFrm_info.png")));

    ModalAnswer input([&](QWidget *dialog) {
        typeText(child<QPlainTextEdit>(dialog, "Mcontent"), QStringLiteral("<h1>标题</h1>\n<p>正文</p>"));
        EXPECT_TRUE(dialog->grab().save(prefix + QStringLiteral("-Tfrm_TestIn.png")));
        clickChild(dialog, "btn_incancel");
    });
    AskTestInput({.prompt = QStringLiteral("请在内容栏输入“标题”数据项所在页面的源代码"),
                  .urlBar = true,
                  .url = site.gbkLink(1),
                  .content = QString(),
                  .fetch = {}});

    ModalAnswer io([&](QWidget *dialog) {
        EXPECT_TRUE(dialog->grab().save(prefix + QStringLiteral("-Tfrm_IO.png")));
        clickChild(dialog, "btn_IOdo");
    });
    // "导出..." of the tree's menu on the shown rule.
    QTreeWidgetItem *shown = window->tree()->currentItem();
    ASSERT_NE(shown, nullptr);
    const QPoint at = window->tree()->visualItemRect(shown).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, window->tree()->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(window->tree()->viewport(), &menuEvent);
    auto *menu = window->findChild<QMenu *>(QStringLiteral("PM_Tcj"));
    ASSERT_TRUE(menu && QTest::qWaitFor([menu] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(window->treeAction("ruleo")).center());
    EXPECT_TRUE(io.answered());
}
