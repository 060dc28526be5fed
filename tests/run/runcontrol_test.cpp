// The run control's one-second timer and its "step pending or running" mark, with a fake run host.
#include "engine/platform/runstate.h"
#include "run/runcontrol.h"
#include "support/fakerunhost.h"
#include "support/installers.h"
#include "support/recording.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A run control whose tick decides an article every second. The article pumps events as a real one does
// (transfers, waits), ends its Working early as a stop does, and counts how deep articles are nested.
class PumpingControl : public RunControl
{
public:
    // The step is only handed back here; timerTick queues it, and it runs when the event loop gets
    // to it.
    Step tick() override
    {
        return [this] { article(); };
    }
    void articleByHand() override { article(); }

    // An article started inside another would find running at 1 and raise it to 2, which maxNested
    // keeps after both have returned.
    void article()
    {
        WorkStateStart();
        ++running;
        maxNested = std::max(maxNested, running);
        ++articles;
        // Inside the article: a stop clears Working, the timer fires, the user clicks the manual button.
        TakeStopRequest();
        // Taking this request clears Working while the article is still on the stack. From here on
        // Working cannot keep a second step out; only the run control's own mark can.
        runState().StopRequested = true;
        TakeStopRequest();
        EXPECT_FALSE(runState().Working);
        for (int i = 0; i < 3; ++i) {
            // Both ways to start a step are tried, then events are pumped, so that an article
            // queued by mistake would run right here, nested.
            queuedInside += timerTick() ? 1 : 0;
            refusedInside += runByHand([this] { articleByHand(); }) ? 0 : 1;
            QCoreApplication::processEvents();
        }
        --running;
        WorkStateStop();
    }

    int articles = 0;
    int running = 0;
    int maxNested = 0;
    int queuedInside = 0;
    int refusedInside = 0;
};

// The guards are declared first and therefore destroyed last, after the fake host, the prompts and
// the log.
class RunControlTest : public ::testing::Test
{
protected:
    RunStateGuard state;
    ServicesGuard saved;
    FakeRunHost host;
    RecordingPrompts prompts;
    RecordingLogSink log;
};

} // namespace

TEST_F(RunControlTest, NoStepStartsInsideAnotherEvenAfterWorkingWasCleared)
{
    PumpingControl control;
    // The cast makes Installed deduce the base pointer type, which is that of the service.
    Installed installed(services().runControl, static_cast<RunControl *>(&control));

    EXPECT_TRUE(control.timerTick()) << "the first tick queues its article";
    EXPECT_EQ(control.articles, 0) << "the article waits for the event loop";
    EXPECT_TRUE(control.stepPendingOrRunning());
    EXPECT_FALSE(control.timerTick()) << "a second tick while the first article is pending queues nothing";
    EXPECT_FALSE(control.runByHand([&] { control.articleByHand(); }));
    // Only the refused click shows a box; the refused tick before it is silent.
    EXPECT_EQ(prompts.boxes.size(), 1);

    QCoreApplication::processEvents();
    EXPECT_EQ(control.articles, 1);
    EXPECT_EQ(control.maxNested, 1) << "no article ran inside the article's own event pumping";
    EXPECT_EQ(control.queuedInside, 0);
    EXPECT_EQ(control.refusedInside, 3);
    // One box from the click before the article ran and three from the clicks inside it.
    ASSERT_EQ(prompts.boxes.size(), 4);
    EXPECT_EQ(prompts.boxes.last().text, WorkingMessage);
    EXPECT_FALSE(control.stepPendingOrRunning()) << "the mark goes when the article has returned";

    // Afterwards the timer and the button start articles again, one at a time.
    EXPECT_TRUE(control.runByHand([&] { control.articleByHand(); }));
    // A step by hand has run by the time runByHand returns, so the mark is free again for the
    // tick. With the first article this makes three.
    EXPECT_TRUE(control.timerTick());
    QCoreApplication::processEvents();
    EXPECT_EQ(control.articles, 3);
    EXPECT_EQ(control.maxNested, 1);
}

TEST_F(RunControlTest, AStepThatThrowsLeavesNoMarkAndATickThatThrowsIsLogged)
{
    RunControl control;
    // The exception of a step run by hand passes through to the caller, and the mark must be taken
    // away on that path too, or no later step could start.
    EXPECT_THROW(control.runByHand([] { throw std::runtime_error("broken"); }), std::runtime_error);
    EXPECT_FALSE(control.stepPendingOrRunning());
    int runs = 0;
    EXPECT_TRUE(control.runMarked([&] { ++runs; }));
    EXPECT_EQ(runs, 1);

    // An exception from tick() does not leave timerTick: it is logged, and the result is false
    // because no step was queued.
    struct ThrowingTick : RunControl
    {
        Step tick() override { throw std::runtime_error("tick broke"); }
    } throwing;
    EXPECT_FALSE(throwing.timerTick());
    EXPECT_TRUE(log.contains(QStringLiteral("错误：tick broke")));
}

TEST_F(RunControlTest, TheTickShowsIdleSecondsAndTheButtonsOfTheMode)
{
    RunControl control;
    runState().IdleSeconds = 5;
    // The first tick shows 5 and counts to 6, the second shows 6 and counts to 7.
    control.timerTick();
    control.timerTick();
    EXPECT_EQ(host.idleSeconds, QList<int>({5, 6})) << "shown, then counted";
    EXPECT_EQ(runState().IdleSeconds, 7);

    struct Case
    {
        bool autoMode;
        bool working;
        bool configOpen;
        RunButtons before;
        RunButtons shown;
    };
    // No mode below gives this combination, so buttons that were set can be told from buttons left
    // alone.
    const RunButtons untouched{.start = false, .stop = false, .manual = false, .autoRunChecked = true};
    // Start and manual are on outside automatic mode, stop is on in automatic mode or while
    // working, and the check mark follows the mode.
    const Case cases[] = {
        {false,
         false,
         false,
         untouched,
         {.start = true, .stop = false, .manual = true, .autoRunChecked = false}},
        {false,
         true,
         false,
         untouched,
         {.start = true, .stop = true, .manual = true, .autoRunChecked = false}},
        {true,
         false,
         false,
         untouched,
         {.start = false, .stop = true, .manual = false, .autoRunChecked = true}},
        {false, false, true, untouched, untouched}, // a configuration window keeps the buttons as they are
    };
    for (const Case &c : cases) {
        runState().AutoMode = c.autoMode;
        runState().Working = c.working;
        host.configOpen = c.configOpen;
        host.buttons = c.before;
        control.timerTick();
        EXPECT_EQ(host.buttons.start, c.shown.start);
        EXPECT_EQ(host.buttons.stop, c.shown.stop);
        EXPECT_EQ(host.buttons.manual, c.shown.manual);
        EXPECT_EQ(host.buttons.autoRunChecked, c.shown.autoRunChecked);
    }
}

TEST_F(RunControlTest, AQueuedStepGoesWithItsRunControl)
{
    // Declared outside the block, so that it can still be read once the run control is gone.
    int runs = 0;
    {
        struct OneStep : RunControl
        {
            int *runs;
            Step tick() override
            {
                // The step holds a pointer to its run control, so running it after the block would
                // use a destroyed object.
                return [this] { ++*runs; };
            }
        } control;
        control.runs = &runs;
        EXPECT_TRUE(control.timerTick());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "a step of a run control that is gone never runs";
}
