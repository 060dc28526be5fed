// The self-closing message box with real message boxes run by exec(), on whichever platform the test runs
// (offscreen by default; CTest also runs it under Xvfb).
#include "console/frm_work.h"
#include "console/timerdlg.h"
#include "engine/data/settings.h"
#include "engine/platform/prompts.h"
#include "support/installers.h"
#include "support/programfolder.h"
#include "support/workwindow.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Guards against a watcher that never closes the box; far beyond every time-out used here.
constexpr int HandCloseMs = 8000;

// Records every caption the box shows.
class CaptionRecorder : public QObject
{
public:
    explicit CaptionRecorder(QWidget &box) : m_box(box) { box.installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_box && event->type() == QEvent::WindowTitleChange)
            captions.append(m_box.windowTitle());
        return false;
    }
    QStringList captions;

private:
    QWidget &m_box;
};

struct BoxRun
{
    QStringList captions;
    bool closedByHand = false;
};

// Arms the watcher, then shows a message box titled "T" as a program shows one (made after the arming) and
// runs it; a hand closes it after handCloseMs when nothing else has.
BoxRun runBox(const std::function<void()> &arm, int handCloseMs = HandCloseMs)
{
    BoxRun run;
    arm();
    QMessageBox box(QMessageBox::Information, QStringLiteral("T"), QStringLiteral("软件配置窗口已经锁定"),
                    QMessageBox::Ok);
    CaptionRecorder recorder(box);
    QTimer hand;
    hand.setSingleShot(true);
    QObject::connect(&hand, &QTimer::timeout, &box, [&] {
        run.closedByHand = true;
        box.done(QMessageBox::Ok);
    });
    hand.start(handCloseMs);
    box.exec();
    run.captions = recorder.captions;
    return run;
}

// Lets the watcher's timer tick for a while.
void letTicksPass(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A message box shown by exec(), as the program's Qt boxes are, on every platform.
class ShowingPrompts : public Prompts
{
public:
    ShowingPrompts() : m_installed(services().prompts, this) {}
    int show(Icon, const QString &caption, const QString &text, int, int defaultButton) override
    {
        QMessageBox box(QMessageBox::Information,
                        caption.isEmpty() ? QCoreApplication::applicationName() : caption, text,
                        QMessageBox::Ok);
        CaptionRecorder recorder(box);
        QTimer hand;
        hand.setSingleShot(true);
        QObject::connect(&hand, &QTimer::timeout, &box, [&] {
            closedByHand = true;
            box.done(QMessageBox::Ok);
        });
        hand.start(HandCloseMs);
        box.exec();
        captions = recorder.captions;
        return defaultButton;
    }
    QStringList captions;
    bool closedByHand = false;

private:
    Installed<Prompts *> m_installed;
};

class TimerDlgTest : public ::testing::Test
{
protected:
    void TearDown() override { StopAutoClose(); }
};

TEST_F(TimerDlgTest, TheBoxCountsDownInItsCaptionAndClosesItself)
{
    const BoxRun run = runBox([] { StartAutoClose(2000, true); });
    EXPECT_FALSE(run.closedByHand);
    // Two blanks between the caption and the seconds; the caption given back before the close.
    EXPECT_EQ(run.captions,
              QStringList({QStringLiteral("T  2"), QStringLiteral("T  1"), QStringLiteral("T")}));
    EXPECT_FALSE(AutoCloseArmed());
}

TEST_F(TimerDlgTest, WithoutTheCountdownTheCaptionNeverChanges)
{
    const BoxRun run = runBox([] { StartAutoClose(600, false); });
    EXPECT_FALSE(run.closedByHand);
    EXPECT_TRUE(run.captions.isEmpty()) << qPrintable(run.captions.join(u'|'));
}

TEST_F(TimerDlgTest, ATimeOfZeroOrBelowClosesAtTheFirstTick)
{
    for (const int milliseconds : {0, -5}) {
        const BoxRun run = runBox([&] { StartAutoClose(milliseconds, true); });
        EXPECT_FALSE(run.closedByHand) << milliseconds;
        EXPECT_TRUE(run.captions.isEmpty()) << qPrintable(run.captions.join(u'|'));
    }
}

TEST_F(TimerDlgTest, ArmingAgainReplacesTheFirstArming)
{
    const BoxRun run = runBox([] {
        StartAutoClose(60000, true);
        StartAutoClose(700, true);
    });
    EXPECT_FALSE(run.closedByHand);
    EXPECT_EQ(run.captions, QStringList({QStringLiteral("T  1"), QStringLiteral("T")}));
}

TEST_F(TimerDlgTest, ABoxClosedByHandDisarmsTheWatcherAtTheNextTick)
{
    // Closed and gone (the box lived on the stack) before the watcher's next tick.
    BoxRun run = runBox([] { StartAutoClose(5000, true); }, 250);
    EXPECT_TRUE(run.closedByHand);
    EXPECT_EQ(run.captions.value(0), QStringLiteral("T  5"));
    letTicksPass(300);
    EXPECT_FALSE(AutoCloseArmed());

    // Closed by hand but still there: it gets its caption back.
    StartAutoClose(5000, true);
    auto *box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("T"), QStringLiteral("x"), QMessageBox::Ok);
    QTimer::singleShot(250, box, [box] { box->done(QMessageBox::Ok); });
    box->exec();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("T  5"));
    letTicksPass(300);
    EXPECT_FALSE(AutoCloseArmed());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("T"));
    delete box;
}

TEST_F(TimerDlgTest, WithNoNewWindowTheWatcherGivesUpAndClosesNothingLater)
{
    StartAutoClose(300, true);
    EXPECT_TRUE(AutoCloseArmed());
    letTicksPass(300);
    EXPECT_FALSE(AutoCloseArmed());
    EXPECT_EQ(AutoCloseTarget(), nullptr);

    // A box shown afterwards stays until someone closes it.
    const BoxRun later = runBox([] {}, 800);
    EXPECT_TRUE(later.closedByHand);
    EXPECT_TRUE(later.captions.isEmpty());
}

TEST_F(TimerDlgTest, AWindowThatWasThereWhenArmedIsNeverTheTarget)
{
    // A modal dialog is already open and active when the watcher is armed; no new window follows.
    QDialog open;
    open.setWindowTitle(QStringLiteral("D"));
    bool stillOpenAfterTicks = false;
    QTimer::singleShot(0, &open, [&] {
        StartAutoClose(100, true);
        letTicksPass(500);
        stillOpenAfterTicks = open.isVisible() && !AutoCloseArmed();
        open.done(QDialog::Accepted);
    });
    open.exec();
    EXPECT_TRUE(stillOpenAfterTicks);
    EXPECT_EQ(open.windowTitle(), QStringLiteral("D"));
}

TEST_F(TimerDlgTest, LockingShowsTheNoticeThatClosesItselfAfterThreeSeconds)
{
    ServicesGuard services;
    RunStateGuard runState;
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    ShowingPrompts prompts;
    WorkWindow window; // loads the settings: the lock password comes after
    Installed<QString> password(BaseSettings.lockpwd, QStringLiteral("stored-hash"));
    Installed<bool> lock(DataConfig.islock, false);
    // "锁定" follows the stored password at the next tick.
    QMetaObject::invokeMethod(window->findChild<QTimer *>(QStringLiteral("Timer_timeout")), "timeout",
                              Qt::DirectConnection);
    QAction *lockAction = window->findChild<QAction *>(QStringLiteral("N35"));
    ASSERT_NE(lockAction, nullptr);
    lockAction->trigger();
    EXPECT_TRUE(DataConfig.islock);
    EXPECT_FALSE(prompts.closedByHand);
    const QString caption = QCoreApplication::applicationName();
    EXPECT_EQ(prompts.captions, QStringList({caption + "  3", caption + "  2", caption + "  1", caption}));
}

} // namespace
