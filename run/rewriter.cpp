#include "run/rewriter.h"

#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/text/text.h"
#include "run/rewritework.h"
#include "run/runhost.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

TRsynword SynonymWork;
std::mutex RewriteLock;

namespace {

constexpr int PollMilliseconds = 20;
constexpr int StopPollMilliseconds = 5;
constexpr int IdlePollMilliseconds = 100; // the worker's longest sleep between looks for work

// The one worker. Shared so that a RunRewrite still waiting keeps it alive when the program frees it.
std::shared_ptr<Tsynthread> &rewriteThread()
{
    static std::shared_ptr<Tsynthread> thread;
    return thread;
}

// A seed for the worker's generator, taken by the next job (tests).
std::atomic_bool seedPending{false};
std::atomic<quint64> pendingSeed{0};

// The thread is made on first use and kept until after the event loop (the run host's release seam):
// the main window may close while a rewrite waits with events pumped, and that rewrite still uses it.
std::shared_ptr<Tsynthread> ensureRewriteThread()
{
    std::shared_ptr<Tsynthread> thread = rewriteThread();
    if (!thread) {
        thread = std::make_shared<Tsynthread>();
        rewriteThread() = thread;
        runHost().releaseAfterEventLoop([] { FreeRewriteThread(); });
    }
    return thread;
}

} // namespace

Tsynthread::Tsynthread() = default;

Tsynthread::~Tsynthread()
{
    m_isstop = true;
    {
        std::lock_guard<std::mutex> lock(m_signalMutex);
        m_terminated = true;
    }
    m_jobArrived.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool Tsynthread::done() const
{
    return m_doneJob.load() == m_givenJob.load();
}

bool Tsynthread::jobDone(quint64 job) const
{
    return m_doneJob.load() >= job;
}

bool Tsynthread::jobCompleted(quint64 job) const
{
    return m_completedJob.load() == job;
}

bool Tsynthread::isstop() const
{
    return m_isstop.load();
}

void Tsynthread::setIsstop(bool stop)
{
    m_isstop = stop;
}

quint64 Tsynthread::beginsyn()
{
    m_isstop = false;
    quint64 job = 0;
    {
        std::lock_guard<std::mutex> lock(m_signalMutex);
        job = m_givenJob.load() + 1;
        m_givenJob = job;
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Execute(); });
    m_jobArrived.notify_one();
    return job;
}

bool Tsynthread::waitForJob(quint64 job, int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_signalMutex);
    return m_jobFinished.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [&] { return jobDone(job); });
}

bool Tsynthread::waitUntilIdle(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_signalMutex);
    return m_jobFinished.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return done(); });
}

QString Tsynthread::takeResult(quint64 job)
{
    std::lock_guard<std::mutex> lock(RewriteLock);
    QString result = SynonymWork.sourcetxt;
    if (!jobDone(job)) {
        if (m_job && m_runningJob == job)
            result = m_job->text();
        m_abandonedJob = job;
    }
    SynonymWork.sourcetxt.clear();
    SynonymWork.synwords.clear();
    return result;
}

void Tsynthread::Execute()
{
    RewriteRandom random{std::random_device{}()};
    for (;;) {
        quint64 job = 0;
        {
            std::unique_lock<std::mutex> lock(m_signalMutex);
            m_jobArrived.wait_for(lock, std::chrono::milliseconds(IdlePollMilliseconds),
                                  [&] { return m_terminated.load() || !done(); });
            if (m_terminated)
                return;
            if (done())
                continue;
            job = m_givenJob.load();
        }
        if (seedPending.exchange(false))
            random.seed(pendingSeed.load());
        // A failure inside the work (out of memory) ends the job with the text as far as it got.
        bool completed = false;
        try {
            completed = runJob(job, random);
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> lock(m_signalMutex);
            if (completed)
                m_completedJob = job;
            m_doneJob = job;
        }
        m_jobFinished.notify_all();
    }
}

bool Tsynthread::runJob(quint64 job, RewriteRandom &random)
{
    RewriteJob *work = nullptr;
    {
        std::lock_guard<std::mutex> lock(RewriteLock);
        if (m_abandonedJob == job)
            return false;
        m_job = std::make_unique<RewriteJob>(SynonymWork.sourcetxt, SynonymWork.synwords,
                                             SynonymWork.wordsplit, SynonymWork.psortlevel);
        m_runningJob = job;
        work = m_job.get();
    }
    struct JobRelease
    {
        Tsynthread &thread;
        quint64 job;
        ~JobRelease()
        {
            std::lock_guard<std::mutex> lock(RewriteLock);
            if (thread.m_abandonedJob != job && thread.m_job)
                SynonymWork.sourcetxt = thread.m_job->text();
            thread.m_job.reset();
        }
    } release{*this, job};
    return work->run(random, m_isstop, &RewriteLock);
}

namespace {

// Only one RunRewrite at a time: one started from inside another one's event pumping would overwrite the
// job under the running one.
int &rewriteDepth()
{
    static int depth = 0;
    return depth;
}

struct NetOpScope
{
    NetOpScope() { BeginNetOp(); }
    ~NetOpScope() { EndNetOp(); }
};

enum class WaitEnd
{
    Done,
    Stopped,
    TimedOut
};

// The wait ends by the idle counter of the one-second timer and, where no timer runs, by the clock.
class RewriteWait
{
public:
    // The clock allows at least one second, as the idle counter does for a time-out of 0.
    RewriteWait() : m_limitMs(qint64(std::max(runState().ReadTimeoutSeconds, 1)) * 1000) { m_clock.start(); }

    bool timedOut() const
    {
        return runState().IdleSeconds > runState().ReadTimeoutSeconds || m_clock.elapsed() >= m_limitMs;
    }

    // Waits for the condition in steps of PollMilliseconds with events pumped between them. On a stop
    // request the job is told to stop and given, in shorter steps, until the time-out to finish.
    template <typename Finished, typename Sleep>
    WaitEnd until(Tsynthread &thread, Finished finished, Sleep sleep)
    {
        for (;;) {
            if (finished())
                return WaitEnd::Done;
            if (timedOut()) {
                thread.setIsstop(true);
                return WaitEnd::TimedOut;
            }
            if (runState().StopRequested) {
                thread.setIsstop(true);
                while (!finished() && !timedOut()) {
                    runIdle();
                    sleep(StopPollMilliseconds);
                }
                return WaitEnd::Stopped;
            }
            runIdle();
            sleep(PollMilliseconds);
        }
    }

private:
    QElapsedTimer m_clock;
    qint64 m_limitMs;
};

bool reportWaitEnd(WaitEnd end)
{
    if (end == WaitEnd::Stopped)
        AddWorkLog(WorkView::Info, QStringLiteral("警告：运行中止"), LogColour::Purple);
    else if (end == WaitEnd::TimedOut)
        AddWorkLog(WorkView::Info, QStringLiteral("警告：伪原创超时"), LogColour::Purple);
    return end == WaitEnd::Done;
}

} // namespace

bool RunRewrite(const QString &text, const QString &synwords, const QString &wordsplit, int psortlevel,
                QString &result)
{
    result = text;
    if (synwords.isEmpty() || TrimAll(text).isEmpty())
        return true;
    if (rewriteDepth() > 0)
        return false;
    ++rewriteDepth();
    struct DepthRelease
    {
        ~DepthRelease() { --rewriteDepth(); }
    } depthRelease;
    NetOpScope netOp;
    if (runState().StopRequested)
        return reportWaitEnd(WaitEnd::Stopped);

    const std::shared_ptr<Tsynthread> thread = ensureRewriteThread();
    RewriteWait wait;
    // A job given up on before (time-out) was told to stop; it finishes within one pass.
    const WaitEnd idle = wait.until(
        *thread, [&] { return thread->done(); }, [&](int ms) { thread->waitUntilIdle(ms); });
    if (idle != WaitEnd::Done)
        return reportWaitEnd(idle);

    {
        std::lock_guard<std::mutex> lock(RewriteLock);
        SynonymWork = {text, synwords, psortlevel, wordsplit};
    }
    const quint64 job = thread->beginsyn();
    WaitEnd end = wait.until(
        *thread, [&] { return thread->jobDone(job); }, [&](int ms) { thread->waitForJob(job, ms); });
    // A job that ended because it was told to stop (Stop, or the window closing) is a stopped one.
    if (end == WaitEnd::Done && !thread->jobCompleted(job))
        end = WaitEnd::Stopped;
    result = thread->takeResult(job);
    return reportWaitEnd(end);
}

void StopRewrite()
{
    if (const std::shared_ptr<Tsynthread> &thread = rewriteThread())
        thread->setIsstop(true);
}

void FreeRewriteThread()
{
    StopRewrite();
    rewriteThread().reset();
}

bool RewriteThreadExists()
{
    return bool(rewriteThread());
}

void SeedRewriteRandom(quint64 seed)
{
    pendingSeed = seed;
    seedPending = true;
}
