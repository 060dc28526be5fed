// The configuration guard with the lock on, answered in the input dialog that the program registers.
#include "app/wiring.h"
#include "console/configguard.h"
#include "engine/data/settings.h"
#include "gui/dlg_inputmsg.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/recording.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Each test calls the guard through guardAnswering(), which returns only after the dialog has been
// answered, so a test reads the outcome, the recorded boxes and the counter straight after the
// call.
class LockPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wireProgramServices(prompts);
        // Fixes one accepted pair. The stored side is compared too, so the lock lifts only if the
        // guard hands over BaseSettings.lockpwd as it was set up below.
        services().lockPasswordMatches = [](const QString &typed, const QString &stored) {
            return typed == u"开门 123" && stored == u"stored form";
        };
        BaseSettings.lockpwd = QStringLiteral("stored form");
        DataConfig.islock = true;
    }
    void TearDown() override
    {
        DataConfig.islock = false;
        BaseSettings.lockpwd.clear();
        // No event loop runs after the test body, so widgets waiting for deleteLater() are
        // destroyed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the guard; the dialog is answered with the typed text, or cancelled without one.
    GuardOutcome guardAnswering(const std::optional<QString> &typed)
    {
        // The answer has to be in place before the guard is called, because that call blocks in
        // the dialog.
        ModalAnswer answer([&](QWidget *dialog) {
            EXPECT_EQ(dialog->objectName(), QStringLiteral("TInputDlg"));
            EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("ltip"))->text(),
                      QStringLiteral("请输入锁定密码："));
            auto *line = dialog->findChild<QLineEdit *>(QStringLiteral("msg"));
            EXPECT_EQ(line->echoMode(), QLineEdit::Password);
            if (typed) {
                typeText(line, *typed);
                clickChild(dialog, "Btn_ok");
            } else {
                clickChild(dialog, "Btn_cancel");
            }
        });
        // The counter tells whether the guard really ran the guarded action, apart from the
        // outcome it reports.
        return runConfigGuard([&] { ++opened; }, {.refuseWhileWorking = false});
    }

    RunStateGuard runState;
    ServicesGuard savedServices;
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE(BaseSettings)};
    RecordingPrompts prompts;
    int opened = 0;
};
} // namespace

TEST_F(LockPromptTest, TheRightPasswordLiftsTheLockAndLeavesNoTrace)
{
    EXPECT_EQ(guardAnswering(QStringLiteral("wrong")), GuardOutcome::Locked);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("您输入的密码错误"));
    EXPECT_TRUE(DialogResultText.isEmpty()) << "no typed password stays behind";
    EXPECT_TRUE(DataConfig.islock);

    // The box count of 1 still comes from the wrong password before.
    EXPECT_EQ(guardAnswering(std::nullopt), GuardOutcome::Locked);
    EXPECT_EQ(prompts.boxes.size(), 1) << "cancelling says nothing";

    EXPECT_EQ(guardAnswering(QStringLiteral("开门 123")), GuardOutcome::Opened);
    // Checked after all three calls, so it also shows that the wrong password and the cancel did
    // not run the action.
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(DataConfig.islock);
    EXPECT_TRUE(DialogResultText.isEmpty());
}
