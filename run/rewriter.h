#pragma once

#include "run/rewritework.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The synonym rewriter: the program's only worker thread. The GUI thread hands one job at a time to
// Tsynthread and waits for it with events pumped, so Stop and the one-second timer stay live and a time-out
// can end the wait.

// The job as RunRewrite hands it over; after the job sourcetxt holds the rewritten text. Written and read
// only under RewriteLock.
struct TRsynword
{
    QString sourcetxt;
    QString synwords;
    int psortlevel = 0; // paragraph shuffle level, 0 = no shuffle
    QString wordsplit;  // the separator inside a synonym line
};

extern TRsynword SynonymWork;
// Guards SynonymWork and the running job's text. The worker holds it for one pass at a time, so the GUI
// thread never waits on it for longer than that.
extern std::mutex RewriteLock;

class Tsynthread
{
public:
    Tsynthread();
    // Tells the thread to end, stops its job and waits for it.
    ~Tsynthread();
    Tsynthread(const Tsynthread &) = delete;
    Tsynthread &operator=(const Tsynthread &) = delete;

    // The last job handed over is finished: the thread is idle.
    bool done() const;
    bool jobDone(quint64 job) const;
    // The job ran to its end (it was not stopped early).
    bool jobCompleted(quint64 job) const;
    // Stop the current job as soon as possible.
    bool isstop() const;
    void setIsstop(bool stop);

    // Hands the job in SynonymWork over (the thread must be idle) and returns its number; starts the
    // thread on the first job.
    quint64 beginsyn();
    // Wait up to milliseconds for the job to finish, or for the thread to be idle; true when it is.
    bool waitForJob(quint64 job, int milliseconds);
    bool waitUntilIdle(int milliseconds);
    // The job's text under RewriteLock: the rewritten text when the job is done, else as far as it got
    // (and the job is then given up: its late result is dropped). Clears sourcetxt and synwords.
    QString takeResult(quint64 job);

private:
    void Execute();
    bool runJob(quint64 job, RewriteRandom &random);

    std::thread m_thread;
    std::mutex m_signalMutex; // with the two condition variables below
    std::condition_variable m_jobArrived;
    std::condition_variable m_jobFinished;
    std::atomic<quint64> m_givenJob{0};
    std::atomic<quint64> m_doneJob{0};
    std::atomic<quint64> m_completedJob{0};
    std::atomic_bool m_isstop{false};
    std::atomic_bool m_terminated{false};

    // Under RewriteLock: the job in work and the number of a job given up on.
    std::unique_ptr<RewriteJob> m_job;
    quint64 m_runningJob = 0;
    quint64 m_abandonedJob = 0;
};

// Rewrites text with the synonym lines and shuffles its paragraphs on the worker thread, waiting with
// events pumped. result is the rewritten text, the text itself when there is nothing to do, or the text as
// far as the worker got on a stop ("警告：运行中止") or a time-out ("警告：伪原创超时"), which return false.
// A call made from inside another one's waiting returns its text unchanged and false.
bool RunRewrite(const QString &text, const QString &synwords, const QString &wordsplit, int psortlevel,
                QString &result);

// Closing the work console: the running job stops as soon as possible; the thread stays until freed.
void StopRewrite();
// Tells the thread to end, joins and frees it. The first rewrite hands this to the run host's release seam,
// which runs it once the event loop has ended; a RunRewrite still waiting keeps the thread until it
// returns.
void FreeRewriteThread();
// Whether the thread exists (it is created by the first rewrite).
bool RewriteThreadExists();
// The worker's generator is seeded from the system's random source when the thread starts; a seed given
// here is taken by the next job instead (tests).
void SeedRewriteRandom(quint64 seed);
