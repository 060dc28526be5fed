// The plan editor opened from the work console's menu item "制订方案", as the program wires it.
#include "console/frm_work.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "gui/editorwindows.h"
#include "gui/grouptreeview.h"
#include "gui/ruletree.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/workwindow.h"
#include "windows/plan/frm_plan.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The menu action is triggered twice on a real console window, once to add a plan and once to
// rename a group. After each run the console's tree must show the change and plan 2 must still be
// checked.
TEST(PlanMenuTest, AddedPlansReachTheConsolesTreeWhichKeepsItsCheckedPlans)
{
    // Declared first, so it is destroyed last, after the window and the folder.
    RunStateGuard runStateGuard;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(folder.exec(
        folder.baseDb(), QStringLiteral("insert into glist(g_id,g_name,g_type) values(4,'方案组','plan');"
                                        "insert into plan(id,name,g_id) values(1,'早间',4),(2,'晚间',4);")));
    // Built only after the rows are inserted, so that its tree starts with them: one group and two
    // plans, the 3 nodes counted below.
    WorkWindow window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("CT_work"));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(treeNodesInOrder(tree).size(), 3);
    window->setPlanChecked(QStringLiteral("2"), true); // a check by hand would first test the plan's rules
    ASSERT_EQ(window->recplansel(), QStringLiteral(",2"));

    QAction *item = window->findChild<QAction *>(QStringLiteral("N4"));
    ASSERT_TRUE(item && item->isEnabled());
    // Without this flag, a dialog that never opened would skip the expectations inside the lambda
    // unnoticed.
    bool seen = false;
    {
        // The answer has to be in place before the trigger, because the dialog has opened and
        // closed again by the time trigger() returns.
        ModalAnswer answer([&](QWidget *dialog) {
            seen = true;
            EXPECT_EQ(dialog->objectName(), QStringLiteral("TFrm_plan"));
            EXPECT_EQ(dialog->parentWidget(), &*window);
            EXPECT_TRUE(runState().ConfigWindowOpen);
            EXPECT_FALSE(DM->FQwork.isOpen());
            clickChild(dialog, "btn_addplan");
            // The key goes to the focus widget because the caption's editor holds the focus, not
            // the tree. Escape ends only the edit: the plan stays, as the fourth node below shows.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // the new caption's edit
            clickChild(dialog, "Btn_ok");
        });
        item->trigger();
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(runState().ConfigWindowOpen);
    // No event loop runs here that would carry out a deleteLater(), so the pending deletions are
    // delivered by hand before the window pointer is expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(globalWindow<TFrm_plan>().isNull());
    ASSERT_EQ(treeNodesInOrder(tree).size(), 4) << "the new plan is in the console's tree";
    EXPECT_EQ(window->recplansel(), QStringLiteral(",2")) << "checked again after the refill";

    // A group renamed in the editor is renamed in the console's tree too.
    {
        ModalAnswer answer([&](QWidget *dialog) {
            auto *plans = static_cast<TFrm_plan *>(dialog)->tree();
            // The first top-level node is the group 方案组, and the plans hang below it.
            editCell(plans, plans->indexFromItem(plans->topLevelItem(0)), QStringLiteral("晨报"));
            clickChild(dialog, "Btn_ok");
        });
        item->trigger();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("晨报"));
    EXPECT_EQ(window->recplansel(), QStringLiteral(",2"));
}

} // namespace
