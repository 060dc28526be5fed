// The main window's frame around the work: where it stands, its tray icon, its menus and which of their
// items can be used, and leaving automatic mode.
#include "app/signalcloser.h"
#include "app/wiring.h"
#include "console/configwindows.h"
#include "console/frm_work.h"
#include "engine/data/settings.h"
#include "engine/platform/runstate.h"
#include "gui/grouptreeview.h"
#include "run/runcontrol.h"
#include "support/itemclicks.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/workwindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Every test starts from one group holding the single plan 3, with no lock password. The windows
// are created in the tests themselves, so a test can change the stored settings before the window
// reads them.
class WorkShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(folder.exec(
            folder.baseDb(), QStringLiteral("delete from glist; delete from plan;"
                                            "insert into glist(g_id,g_name,g_type) values(1,'资讯','plan');"
                                            "insert into plan(id,name,g_id) values(3,'新闻方案',1);"
                                            "update base set lockpwd=''")));
        // The password is emptied in memory as well as in the database, since the settings are
        // globals that an earlier test may have filled.
        BaseSettings.lockpwd.clear();
        DataConfig.islock = false;
    }

    static void show(TFrm_work &w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    static void tick(TFrm_work &w)
    {
        // Runs only what is directly connected to the timer; queued work stays in the queue until
        // a test pumps events.
        QMetaObject::invokeMethod(w.findChild<QTimer *>(QStringLiteral("Timer_timeout")), "timeout",
                                  Qt::DirectConnection);
    }
    static QAction *action(TFrm_work &w, const char *name)
    {
        return w.findChild<QAction *>(QString::fromLatin1(name));
    }
    static QPushButton *button(TFrm_work &w, const char *name)
    {
        return w.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // The captions of a menu's items, a separator as "-".
    static QStringList captions(const QList<QAction *> &actions)
    {
        // Keeps the order of the items, so comparing two lists finds a moved item as well as a
        // missing or an added one.
        QStringList out;
        for (const QAction *a : actions)
            out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    static QMenu *menuOf(TFrm_work &w, const QString &title)
    {
        // The title must be the exact caption. Without a match the result is null, and the callers
        // use it unchecked.
        for (QAction *a : w.menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }

    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
};

} // namespace

TEST_F(WorkShellTest, ClosedAndOpenedAgainItStandsWhereItWas)
{
    const QPoint place(140, 90);
    const QSize size(760, 540);
    {
        // The block ends the life of the window before the next one is created, so the place can
        // only come from what was saved on closing.
        WorkWindow window;
        show(*window);
        window->resize(size);
        window->move(place);
        // pos() includes the frame and geometry() does not. Without a frame the two would be
        // equal, and mixing them up when saving or restoring would go unnoticed here.
        ASSERT_NE(window->geometry().topLeft(), window->pos()) << "the platform draws a frame";
        window->close();
    }
    // Start after start it comes back at the same place with the same size, without creeping.
    for (int start = 0; start < 3; ++start) {
        WorkWindow window;
        show(*window);
        // Saving the inner corner and restoring it as the outer one would shift the window at each
        // start: with a frame 4 wide, x would go from 140 to 144 and then to 148. One start could
        // hide a small shift, repeated starts add it up.
        EXPECT_EQ(window->pos(), place) << "start " << start;
        EXPECT_EQ(window->size(), size) << "start " << start;
        window->close();
    }

    // Closed maximised, it is remembered at its normal place and size.
    {
        WorkWindow window;
        show(*window);
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        // The state can change before the new size arrives. Closing only after both means that the
        // window really had another size to save by mistake.
        QTRY_VERIFY(window->size() != size);
        window->close();
    }
    WorkWindow window;
    show(*window);
    EXPECT_EQ(window->pos(), place);
    EXPECT_EQ(window->size(), size);
}

TEST_F(WorkShellTest, OnlyAStartedWindowShowsItsTrayIcon)
{
    {
        // The window is never shown here: the icon belongs to its creation, not to its being
        // visible.
        WorkWindow started;
        auto *tray = started->findChild<QSystemTrayIcon *>(QStringLiteral("tray"));
        ASSERT_TRUE(tray);
        EXPECT_TRUE(tray->isVisible());
        EXPECT_EQ(tray->toolTip().section(u'\n', 0, 0), QStringLiteral("Orvinta3 v3.3.5"));
    }
    // Without its row in the base table the next window refuses to start. The started window is
    // already gone, so the one recorded box belongs to the refusal.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("delete from base")));
    WorkWindow refused;
    EXPECT_FALSE(refused->isCreated());
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("数据库损坏，无法运行软件"));
    EXPECT_FALSE(refused->findChild<QSystemTrayIcon *>(QStringLiteral("tray"))->isVisible());
    // Left in the queue, it would be delivered at the next event pump and could end a later test's
    // event loop.
    QCoreApplication::removePostedEvents(qApp); // the refusal's request to end the program
}

TEST_F(WorkShellTest, RestoringFromTheTrayKeepsTheWindowsState)
{
    WorkWindow window;
    show(*window);
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());

    // Minimised into the tray and back: as the tray leaves it, hidden with its state.
    for (Qt::WindowStates hiddenAs : {Qt::WindowStates(Qt::WindowMaximized),
                                      Qt::WindowStates(Qt::WindowMaximized | Qt::WindowMinimized)}) {
        // The second round adds the minimised flag. Restoring must clear that flag alone: setting
        // the whole state to normal would also lose the maximised one.
        window->setWindowState(hiddenAs);
        window->hide();
        action(*window, "ballshow")->trigger();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isMaximized());
        EXPECT_FALSE(window->isMinimized());
    }

    // The opposite case: a window of normal size must not come back maximised.
    window->showNormal();
    QTRY_VERIFY(!window->isMaximized());
    window->hide();
    action(*window, "ballshow")->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMaximized());
}

TEST_F(WorkShellTest, MenusHoldTheirItemsAndSeparatorsAsListed)
{
    WorkWindow window;
    // The captions are compared in their order on the bar, so moving a menu fails just like
    // removing one.
    EXPECT_EQ(captions(window->menuBar()->actions()),
              QStringList({"系统", "制订方案", "采集配置", "中间配置", "发布配置", "高级", "文章列表", "锁定",
                           "帮助"}));
    EXPECT_EQ(captions(menuOf(*window, QStringLiteral("系统"))->actions()),
              QStringList({"基本设置", "导入旧版配置", "备份与恢复", "锁定设置", "退出"}));
    EXPECT_EQ(captions(menuOf(*window, QStringLiteral("帮助"))->actions()),
              QStringList({"帮助中心", "检查更新", "更新日志", "使用手册", "OV网站", "-", "关于 OV"}));
}

TEST_F(WorkShellTest, ItemsWhoseWindowsAreMissingAreDisabledUntilTheyAreRegistered)
{
    WorkWindow window;
    // Whatever the program registers, this test decides which windows exist.
    registerConfigWindow(QStringLiteral("N4"), {});
    // An empty function counts as no window at all, so registering one takes the window away
    // again.
    registerConfigWindow(QStringLiteral("N34"), {});
    // The timer brings the items up to date: a change of the registrations or of the password
    // shows after the next tick, which is why each change in this test is followed by one.
    tick(*window);
    show(*window);
    QAction *editPlan = action(*window, "editplan");
    QAction *lock = action(*window, "N35");
    EXPECT_FALSE(editPlan->isEnabled());
    EXPECT_FALSE(lock->isEnabled()) << "no password stored and no window to set one";

    QStringList planEditorOpens;
    registerConfigWindow(QStringLiteral("N4"), [&](const QString &) {
        // Records the plan that is set at the moment the editor opens, so the plan has to be
        // chosen before the opener is called.
        planEditorOpens.append(QString::number(BaseSettings.recplan));
    });
    int lockSettingsOpens = 0;
    registerConfigWindow(QStringLiteral("N34"), [&](const QString &) { ++lockSettingsOpens; });
    tick(*window);
    EXPECT_TRUE(editPlan->isEnabled());
    EXPECT_TRUE(lock->isEnabled());

    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("CT_work"));
    QTreeWidgetItem *plan = FindTreeNodeById(QStringLiteral("3"), tree);
    doubleClickCell(tree, tree->indexFromItem(plan));
    tree->setCurrentItem(plan);
    window->activateWindow(); // Alt+P is the window's shortcut
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
    // The key press goes to the tree with plan 3 as its current item. Together with the double
    // click that makes two openings, hence "3" twice.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(planEditorOpens, QStringList({QStringLiteral("3"), QStringLiteral("3")}));
    // With no password stored, the item leads to the lock settings instead of locking.
    lock->trigger();
    EXPECT_EQ(lockSettingsOpens, 1);

    // A stored password locks without the lock settings window.
    registerConfigWindow(QStringLiteral("N34"), {});
    // The window for the lock settings is gone again, so only the stored password can keep the
    // item enabled.
    BaseSettings.lockpwd = QStringLiteral("stored-hash");
    tick(*window);
    EXPECT_TRUE(lock->isEnabled());
    // The opener refers to the local list, which is destroyed before the window declared above it,
    // so it is taken out before the test ends.
    registerConfigWindow(QStringLiteral("N4"), {});
    BaseSettings.lockpwd.clear();
}

TEST_F(WorkShellTest, StopLeavesAutomaticModeHoweverItWasEntered)
{
    // Stored before the window is created, because the window reads it when it starts.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("update base set isauto=1")));
    // The window's own controls with the run control that has no pipeline: nothing ever runs here.
    RunControl noPipeline;
    // The service keeps a pointer, so the run control is declared first and is destroyed only
    // after the window and this installation.
    Installed installed(services().runControl, &noPipeline);
    WorkWindow window;
    show(*window);
    EXPECT_TRUE(runState().AutoMode) << "isauto starts automatic mode, as \"/auto\" does";
    QPushButton *start = button(*window, "Btn_auto");
    QPushButton *stop = button(*window, "Btn_stop");
    QPushButton *manual = button(*window, "Btn_dol");
    QAction *ballRun = action(*window, "ballrun");

    // The first round begins in the automatic mode started by isauto, the second in the one
    // switched on from the tray at the end of the first. Both have to end in the same way.
    for (int round = 0; round < 2; ++round) {
        tick(*window);
        EXPECT_FALSE(start->isEnabled());
        EXPECT_FALSE(manual->isEnabled());
        // A click on a disabled button does nothing, so the rest of the round would have no
        // meaning without this.
        ASSERT_TRUE(stop->isEnabled());
        EXPECT_TRUE(ballRun->isChecked());

        QTest::mouseClick(stop, Qt::LeftButton);
        EXPECT_FALSE(runState().AutoMode) << "round " << round;
        // The tick works out the buttons again from the run state, and must not turn the mode back
        // on because of the stored isauto.
        tick(*window); // and the next tick leaves it so
        EXPECT_TRUE(start->isEnabled());
        EXPECT_TRUE(manual->isEnabled());
        EXPECT_FALSE(stop->isEnabled());
        EXPECT_FALSE(ballRun->isChecked());
        EXPECT_FALSE(runState().StopRequested) << "nothing ran, so nothing is left to stop";

        // The item was just found unchecked, so triggering it switches it on and prepares the next
        // round.
        ballRun->trigger(); // the tray's "自动运行" is the second way in
        EXPECT_TRUE(runState().AutoMode);
    }
}

TEST_F(WorkShellTest, ATerminationSignalClosesAWaitingBoxFirst)
{
    // A refused start: no main window yet, its box waiting for an answer.
    {
        // The closer has to exist before the signal is raised, since SIGTERM ends the process by
        // default. The block removes it before the second one is created.
        SignalCloser closer;
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvinta3"),
                        QStringLiteral("\"ovmain.sql\"文件丢失"));
        // Shown with show() and not exec(), so the test goes on while the box counts as the active
        // modal widget.
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &box);
        std::raise(SIGTERM);
        // The box is closed from the event loop and not while the signal is raised, so the check
        // is repeated with events pumped in between.
        QTRY_VERIFY(closer.terminationRequested());
        EXPECT_FALSE(box.isVisible());
    }
    // A running program with a box up: the box goes, then the window closes.
    WorkWindow window;
    show(*window);
    SignalCloser closer;
    // Only with a main window set does the signal have something to close after the box.
    closer.setMainWindow(&*window);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvinta3"), QStringLiteral("继续？"),
                    QMessageBox::Yes | QMessageBox::No, &*window);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    std::raise(SIGTERM);
    // Waiting for the window is enough: it goes after the box, so the box must be gone by then as
    // well.
    QTRY_VERIFY(!window->isVisible());
    EXPECT_FALSE(box.isVisible());
}
