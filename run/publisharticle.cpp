// Posting an article without replies.

#include "run/publish.h"
#include "run/publishsteps.h"

using namespace Publish;

// Works on a copy of the parameters, so the account and file values set on the way do not change
// job.postparas. Preparing, sending and judging follow in turn, and a failure in any of them
// returns with both flags false.
PublishResult PublishArticle(TRDataFile &job)
{
    Fields fields;
    for (const TRpostpara &parameter : job.postparas)
        fields.append({parameter.name, parameter.value});
    QStringList encoded;
    // Filled by PrepareArticle but not needed further, as no reply has to draw another account.
    QString accountLine;
    if (!PrepareArticle(job, fields, Routine::Article, encoded, accountLine))
        return {};
    PageReply reply;
    if (!SendArticle(job, Routine::Article, encoded, reply))
        return {};

    const MainVerdict verdict = JudgeMainAnswer(job.datapost, reply);
    if (verdict == MainVerdict::Accepted)
        ReportAccepted(job);
    ShowArticleAnswer(reply);
    if (verdict != MainVerdict::Accepted) {
        ReportRefusal(verdict, reply.status);
        return {};
    }
    LogPublishingDone();
    return {.ok = true, .accepted = true};
}
