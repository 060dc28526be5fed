// The article lists opened from the work console's "文章列表" menu, as the program wires them.
#include "console/frm_work.h"
#include "engine/data/tdm.h"
#include "gui/editorwindows.h"
#include "support/installers.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/workwindow.h"
#include "windows/lists/articlerowsmodel.h"
#include "windows/lists/frm_clist.h"
#include "windows/lists/frm_list.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Runs each article list from its menu action to its closing, checking the shared run state and
// the console's query FQwork while the list is open and again once it has closed.
class ArticleListsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // One article per postflag value, both in plan 3, so a list that ignored the flag would
        // show two rows instead of one.
        ASSERT_TRUE(folder.exec(folder.dataDb(),
                                QStringLiteral("insert into list(planid,title,postflag) values(3,'待发',0),"
                                               "(3,'已发',1)")));
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    RunStateGuard runStateGuard;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
};

TEST_F(ArticleListsMenuTest, EachListOpensModallyOverTheConsoleWhichReadsItsRowsAgainAfterwards)
{
    WorkWindow window;
    // Plan 3 holds both inserted articles.
    ASSERT_TRUE(window->reloadPendingRows(QStringLiteral("3")));
    struct Case
    {
        const char *item;
        const char *windowName;
        int rowsShown;
    };
    for (const Case &c : {Case{"N71", "TFrm_list", 1}, Case{"N72", "TFrm_clist", 1}}) {
        SCOPED_TRACE(c.item);
        QAction *item = window->findChild<QAction *>(QString::fromLatin1(c.item));
        ASSERT_TRUE(item && item->isEnabled());
        // The checks on the dialog sit in the callback; without this flag, a menu item that opened
        // nothing would skip them unnoticed.
        bool seen = false;
        {
            // Set up before the trigger, because the list is modal: the callback has to run, and
            // click btn_ok, while trigger() is still waiting.
            ModalAnswer answer([&](QWidget *dialog) {
                seen = true;
                EXPECT_EQ(dialog->objectName(), QString::fromLatin1(c.windowName));
                EXPECT_EQ(dialog->parentWidget(), &*window);
                EXPECT_TRUE(runState().ConfigWindowOpen);
                EXPECT_FALSE(DM->FQwork.isOpen()); // the console's rows wait while the list is open
                EXPECT_EQ(static_cast<ArticleListWindow *>(dialog)->rows().model()->rowCount(), c.rowsShown);
                clickChild(dialog, "btn_ok");
            });
            item->trigger();
        }
        EXPECT_TRUE(seen);
        EXPECT_FALSE(runState().ConfigWindowOpen);
        EXPECT_TRUE(DM->FQwork.isOpen());
        // Deletions posted with deleteLater are carried out here, so the global window pointers
        // can be checked for null before the next case opens its list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(globalWindow<TFrm_list>().isNull() && globalWindow<TFrm_clist>().isNull());
    }
}

} // namespace
