#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/platform/worklog.h"
#include "run/rewriter.h"
#include "support/fakerunhost.h"
#include "support/installers.h"
#include "support/recording.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const QString StopLine = QStringLiteral("警告：运行中止");
const QString TimeOutLine = QStringLiteral("警告：伪原创超时");

// A job that takes far longer than any test waits: every line matches everywhere in every piece, so each
// pass rewrites the whole piece. "甲乙" repeated; the lines turn 甲 to 乙, 乙 to 丙, 丙 to 甲, round and
// round, so the text changes with the first lines already.
struct LongJob
{
    QString text;
    QString synwords;

    explicit LongJob(qsizetype size = 10 * 1000 * 1000, int lines = 50000)
    {
        text.reserve(size);
        while (text.size() < size)
            text += QStringLiteral("甲乙");
        const QStringList cycle = {"甲=乙", "乙=丙", "丙=甲"};
        QStringList list;
        for (int i = 0; i < lines; ++i)
            list << cycle.at(i % 3);
        synwords = list.join(QStringLiteral("\r\n"));
    }
};

// A job cut short keeps the pieces rewritten so far (how many depends on the machine's speed and load) and
// leaves every later piece as it was; it did not run to its end.
void expectEndedBeforeTheLastPiece(const QString &result, const QString &text)
{
    ASSERT_EQ(result.size(), text.size());
    qsizetype firstUntouched = 0;
    while (firstUntouched < result.size() &&
           result.mid(firstUntouched, SynonymPieceSize) != text.mid(firstUntouched, SynonymPieceSize))
        firstUntouched += SynonymPieceSize;
    EXPECT_LT(firstUntouched, result.size()) << "the whole job was rewritten";
    EXPECT_TRUE(result.mid(firstUntouched) == text.mid(firstUntouched)) << "pieces not reached";
}

class Rewriter : public ::testing::Test
{
protected:
    // The Stop button, pressed after the given time from within the event pumping.
    void pressStopAfter(int milliseconds, std::function<void()> also = {})
    {
        m_clock.start();
        m_idle = [this, milliseconds, also] {
            if (!runState().StopRequested && m_clock.elapsed() >= milliseconds) {
                runState().StopRequested = true;
                if (also)
                    also();
            }
        };
    }

    QStringList infoLines() const
    {
        QStringList out;
        for (const auto &line : log.lines)
            if (line.view == WorkView::Info) {
                EXPECT_EQ(line.colour, LogColour::Purple) << line.text.toStdString();
                out << line.text;
            }
        return out;
    }

    ServicesGuard services_;
    RunStateGuard runState_;
    FakeRunHost host; // frees the rewriter thread when the test ends, as the program does after its loop
    RecordingLogSink log;
    std::function<void()> m_idle;
    Installed<std::function<void()>> idle{services().idle, [this] {
                                              if (m_idle)
                                                  m_idle();
                                          }};
    QElapsedTimer m_clock;
};

} // namespace

TEST_F(Rewriter, RewritesOnTheWorkerAndSaysNothing)
{
    QString result;
    EXPECT_TRUE(RunRewrite(QStringLiteral("苹果很好吃#-0-#0"), QStringLiteral("苹果=香蕉\n0=零"), QString(),
                           0, result));
    EXPECT_EQ(result, u"香蕉很好吃#-0-#零");
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_FALSE(runState().NetBusy);
}

TEST_F(Rewriter, NothingToDoLeavesTheTextAsGiven)
{
    const struct
    {
        QString text;
        QString synwords;
        int level;
    } cases[] = {
        {"<p>one<p>two<p>three", "", 5}, // an empty list means no shuffle either
        {" \t\r\n\u3000", "a=b", 5},
        {"", "a=b", 0},
    };
    for (const auto &c : cases) {
        QString result = QStringLiteral("stale");
        EXPECT_TRUE(RunRewrite(c.text, c.synwords, "=", c.level, result));
        EXPECT_EQ(result, c.text);
    }
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(Rewriter, ShuffleLevelsFromRulesNeitherOverflowNorShuffleBelowOne)
{
    QStringList parts;
    for (int i = 0; i < 25; ++i)
        parts << QStringLiteral("<p>part %1</p>").arg(i, 2, 10, QLatin1Char('0'));
    const QString text = parts.join(QString());
    SeedRewriteRandom(11);
    QString result;
    ASSERT_TRUE(RunRewrite(text, QStringLiteral("zzz=y"), "=", 2147483647, result));
    QStringList moved = SplitParagraphs(result);
    EXPECT_NE(result, text);
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, parts);

    ASSERT_TRUE(RunRewrite(text, QStringLiteral("zzz=y"), "=", -1, result));
    EXPECT_EQ(result, text);
}

TEST_F(Rewriter, StopAlreadySetReturnsAtOnce)
{
    runState().StopRequested = true;
    const LongJob job(200000, 3000);
    QElapsedTimer clock;
    clock.start();
    QString result;
    EXPECT_FALSE(RunRewrite(job.text, job.synwords, "=", 0, result));
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(result, job.text);
    EXPECT_EQ(infoLines(), QStringList{StopLine});
    EXPECT_FALSE(runState().NetBusy);
}

TEST_F(Rewriter, StopDuringALongRewriteGivesThePartlyRewrittenText)
{
    const LongJob job(1000000, 50000);
    pressStopAfter(1000, [this] { EXPECT_TRUE(runState().NetBusy); });
    QElapsedTimer clock;
    clock.start();
    QString result;
    EXPECT_FALSE(RunRewrite(job.text, job.synwords, "=", 0, result));
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(infoLines(), QStringList{StopLine});
    expectEndedBeforeTheLastPiece(result, job.text);
}

TEST_F(Rewriter, TimeOutWithoutAConsoleEndsByTheClock)
{
    runState().ReadTimeoutSeconds = 1;
    const LongJob job; // 10 MB, 50,000 lines
    QElapsedTimer clock;
    clock.start();
    QString result;
    EXPECT_FALSE(RunRewrite(job.text, job.synwords, "=", 0, result));
    // Ended by the clock, not by the end of the job: the later pieces are untouched. How soon after the
    // second it ended depends on the machine's load, so only the lower bound is checked.
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(infoLines(), QStringList{TimeOutLine});
    expectEndedBeforeTheLastPiece(result, job.text);
}

TEST_F(Rewriter, TimeOutByTheConsolesIdleCounter)
{
    const LongJob job(200000, 50000);
    m_idle = [] { runState().IdleSeconds = runState().ReadTimeoutSeconds + 1; };
    QString result;
    EXPECT_FALSE(RunRewrite(job.text, job.synwords, "=", 0, result));
    EXPECT_EQ(infoLines(), QStringList{TimeOutLine});
}

TEST_F(Rewriter, TheJobAfterATimeOutIsReallyRewritten)
{
    runState().ReadTimeoutSeconds = 1;
    const LongJob job(1000000, 50000);
    QString result;
    ASSERT_FALSE(RunRewrite(job.text, job.synwords, "=", 0, result));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(RunRewrite(QStringLiteral("a b a"), QStringLiteral("a=c"), "=", 0, result));
        EXPECT_EQ(result, u"c b c");
    }
    EXPECT_EQ(infoLines(), QStringList{TimeOutLine});
}

TEST_F(Rewriter, ARewriteFromInsideTheWaitLeavesItsTextAlone)
{
    const LongJob job(100000, 300);
    QString nestedResult;
    bool nestedOk = true;
    m_idle = [&] {
        if (nestedResult.isEmpty())
            nestedOk = RunRewrite(QStringLiteral("x a"), QStringLiteral("a=b"), "=", 0, nestedResult);
    };
    QString result;
    EXPECT_TRUE(RunRewrite(job.text, job.synwords, "=", 0, result));
    EXPECT_FALSE(nestedOk);
    EXPECT_EQ(nestedResult, u"x a");
    EXPECT_NE(result, job.text);
    EXPECT_EQ(result.size(), job.text.size());
}

TEST_F(Rewriter, ClosingTheConsoleWhileARewriteWaitsFreesTheThreadOnlyAfterwards)
{
    const LongJob job(1000000, 50000);
    // The window closes (Stop) and, as if the event loop had already ended, the releases run at once.
    pressStopAfter(50, [this] {
        ASSERT_EQ(host.releases.size(), 1u);
        host.releaseQueued();
    });
    QString result;
    EXPECT_FALSE(RunRewrite(job.text, job.synwords, "=", 0, result));
    EXPECT_FALSE(RewriteThreadExists());
    EXPECT_EQ(result.size(), job.text.size());
    EXPECT_EQ(infoLines(), QStringList{StopLine});

    // A later rewrite makes a new thread.
    m_idle = nullptr;
    runState().StopRequested = false;
    EXPECT_TRUE(RunRewrite(QStringLiteral("a"), QStringLiteral("a=b"), "=", 0, result));
    EXPECT_EQ(result, u"b");
    EXPECT_TRUE(RewriteThreadExists());
    host.releaseQueued();
    EXPECT_FALSE(RewriteThreadExists());
}

TEST_F(Rewriter, WithoutAWindowTheThreadGoesWithTheRewrite)
{
    Installed<RunHost *> noWindow(services().runHost, nullptr);
    QString result;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(RunRewrite(QStringLiteral("a"), QStringLiteral("a=b"), "=", 0, result));
        EXPECT_EQ(result, u"b");
        EXPECT_FALSE(RewriteThreadExists());
    }
}
