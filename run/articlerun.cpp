#include "run/articlerun.h"

#include "engine/net/url.h"

#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/url.h"
#include "engine/platform/clock.h"
#include "engine/platform/files.h"
#include "engine/platform/planlog.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/text/json.h"
#include "engine/text/random.h"
#include "run/articlerows.h"
#include "run/attachments.h"
#include "run/collectpages.h"
#include "run/dataitems.h"
#include "run/pagedocument.h"
#include "run/paging.h"
#include "run/publish.h"
#include "run/restart.h"
#include "run/runhost.h"
#include "run/titlecheck.h"
#include "run/upload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <exception>

namespace {

// The transfer files the article's downloads left go by name. Those of earlier runs of the program (a crash
// in the middle of a download) are swept from each folder once a session, so that an article's cost does
// not grow with the files its folder already keeps.
void deleteTransferFiles(const TRDataFile &job)
{
    if (!job.datacj.down || job.savepath.isEmpty())
        return;
    for (const QString &path : job.transferFiles)
        QFile::remove(path);
    static QSet<QString> swept;
    const QString folder = QDir::cleanPath(QFileInfo(job.savepath).absoluteFilePath());
    if (swept.contains(folder))
        return;
    swept.insert(folder);
    DeleteFilesByMask(job.savepath + QStringLiteral("*._tmp"));
}

const QString CrLf = QStringLiteral("\r\n");
const char *const TitleItem = "标题";

void info(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

QString timeOfDay()
{
    return currentDateTime().time().toString(QStringLiteral("HH:mm:ss"));
}

// In automatic mode an article that cannot even start ends its plan's turn: the row stays pending, and the
// timer must not take it again and again while the other plans wait.
void endTurnInAutomaticMode()
{
    if (runState().AutoMode)
        runState().WaitingForNextPlan = true;
}

// The page configuration as the run's page document: an object of page objects, at least one.
bool parsePageDocument(const QString &text, Json &document)
{
    if (!JsonText::parseObject(text, &document) || document.empty())
        return false;
    for (const auto &[name, page] : document.items()) {
        if (!page.is_object())
            return false;
    }
    return true;
}

const Json *titleItemOf(const Json &page)
{
    const Json *items = PageDocument::itemsOf(page);
    return items ? JsonText::member(*items, TitleItem) : nullptr;
}

// Saves a rule's cookie column when the article changed it; errors are ignored (the cookies are only
// renewed later).
void saveCookies(const char *sql, const char *column, const QString &cookies, int ruleId)
{
    if (!DM)
        return;
    QSqlQuery query(DM->FConnbase());
    if (!query.prepare(QString::fromLatin1(sql)))
        return;
    query.bindValue(QLatin1Char(':') + QLatin1String(column), cookies);
    query.bindValue(QStringLiteral(":id"), ruleId);
    query.exec();
}

class ArticleRun
{
public:
    explicit ArticleRun(QString rowId) : m_rowId(std::move(rowId)) {}

    bool run()
    {
        try {
            const bool done = loadAndRun();
            if (!m_titleAnswered)
                m_result = done;
        } catch (const std::exception &error) {
            failWithException(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            failWithException(QStringLiteral("未知异常"));
        }
        finish();
        return m_result && !m_writeFailed;
    }

private:
    // ---- the stages

    bool loadAndRun()
    {
        RunState &state = runState();
        if (!LoadArticle(m_job, m_plan, m_rowId)) {
            info(m_job.errmsg, LogColour::Red);
            endTurnInAutomaticMode();
            return false;
        }
        m_loadedListCookies = m_job.datacj.lgcookies;
        m_loadedPostCookies = m_job.datapost.postcookies;
        PlanLogInfo.clear();
        PlanLogPost.clear();
        PlanLogResult.clear();
        if (m_plan.log_use)
            OpenPlanLog(m_plan);
        state.CurrentPlanId = QString::number(m_job.planid);
        info(CrLf + timeOfDay() + CrLf + QStringLiteral("执行：开始处理文章： ") + m_job.listtitle,
             LogColour::Blue);
        AddWorkLog(WorkView::codeview_result, QStringLiteral("\r\n>>文章标题："), LogColour::Green);
        AddWorkLog(WorkView::codeview_result, m_job.listtitle + CrLf, LogColour::Blue);
        if (TakeStopRequest())
            return false;
        SetBusyCursor(true);
        if (!parsePageDocument(m_job.datacj.pageconfig, m_document)) {
            info(QStringLiteral("\r\n错误：采集规则中的采集页和数据项配置无效，请修改"), LogColour::Black);
            endTurnInAutomaticMode();
            return false;
        }
        m_job.accepted = [this] { recordAcceptance(); };
        stage(StepBeforePages);
        return collectPages() && downloadAndPublish();
    }

    // Every page of the document in order, each with its items, paging and title check. False when the run
    // ended here (a failure recorded, a stop, a refused title).
    bool collectPages()
    {
        // The first page's address was found on the list page, and gets back the login the list page's
        // address carries when it names the same server.
        QString origin = m_job.listlink;
        QString address = WithPageLogin(m_job.link, origin);
        const int pages = int(PageDocument::pageCount(m_document));
        for (int i = 0; i < pages; ++i) {
            const auto page = [this, i]() -> Json & { return *PageDocument::pageAt(m_document, i); };
            PageDocument::setText(page(), "url", address);
            stage(StepFetchPage);
            QString html;
            if (!FetchCollectPage(m_job, page(), html, origin))
                return recordFailure({.errflag = StepFetchPage});
            if (TakeStopRequest())
                return false;
            const QString pageUrl = JsonText::readText(page(), "url");
            if (i == 0)
                m_job.truelink = pageUrl;

            info(QStringLiteral("执行：分析数据项"), LogColour::Black);
            stage(StepAnalyseItems);
            AnalysePageItems(m_job, m_document, html, i);
            if (TakeStopRequest())
                return false;
            if (!itemsAccepted(ProcessDataItems(m_job, page(), {.main = true})))
                return false;
            if (JsonText::readBool(page(), "isspparent")) {
                CollectPaging(m_job, m_document, html);
                if (TakeStopRequest())
                    return false;
            }
            if (!itemsAccepted(ProcessDataItems(m_job, page(), {.paging = true})))
                return false;
            const int quoted = QuotePageItems(m_job, m_document, i, pageUrl);
            if (TakeStopRequest())
                return false;
            if (quoted != ItemsAccepted)
                return recordFailure({.errflag = StepAnalyseItems, .refused = quoted == BodyRefused});

            if (const Json *title = titleItemOf(page())) {
                m_titleSeen = true;
                stage(StepTitleCheck);
                const bool titleAccepted = CheckArticleTitle(m_job, JsonText::readText(*title, "value"));
                if (TakeStopRequest())
                    return false;
                if (!titleAccepted)
                    return recordRefusedTitle();
            }

            origin = pageUrl;
            address = FetchLowerPage(m_job, m_document, i, html);
            if (TakeStopRequest())
                return false;
            if (address.isEmpty())
                break;
        }
        return true;
    }

    // A chain result other than accepted is recorded before the stop test: a stop inside the chain ends it
    // as a refusal.
    bool itemsAccepted(int chainResult)
    {
        if (chainResult != ItemsAccepted)
            return recordFailure({.errflag = StepAnalyseItems, .refused = chainResult == BodyRefused});
        return !TakeStopRequest();
    }

    // The site has the article (1), the title is unusable (3) or the check failed (4). The first two are
    // answers, and the scheduler goes on with the next article.
    bool recordRefusedTitle()
    {
        const int code = m_job.errflag;
        recordFailure({.errflag = code, .posted = code == 1});
        m_result = code < StepTitleCheck;
        m_titleAnswered = true;
        return false;
    }

    bool downloadAndPublish()
    {
        if (!m_titleSeen)
            info(QStringLiteral("状态：无标题数据项，不进行文章重复检查"), LogColour::Black);
        stage(StepDownload);
        if (!DownloadArticleFiles(m_document, m_job, m_plan)) {
            if (TakeStopRequest())
                return false;
            if (!recordOutcome({.errflag = StepDownload}))
                return false;
            m_errflagSoFar = StepDownload; // forcepost goes on; a later success replaces it
            if (!m_plan.forcepost) {
                DeleteArticleFiles(m_job, m_plan);
                return false;
            }
        } else if (TakeStopRequest()) {
            return false;
        }
        MergePageItems(m_document, m_job);
        if (TakeStopRequest())
            return false;
        if (m_plan.postsort && !uploadFiles())
            return false;
        if (!publish())
            return false;
        if (!m_plan.postsort && !uploadFiles())
            return false;
        return succeed();
    }

    bool uploadFiles()
    {
        // Stopped after the site took the article: an upload that had files to send was cut short.
        if (TakeStopRequest()) {
            if (m_accepted && UploadHasWork(m_job))
                recordFailure({.errflag = StepUpload});
            return false;
        }
        stage(StepUpload);
        if (!UploadArticleFiles(m_job, m_plan, m_document)) {
            recordFailure({.errflag = StepUpload});
            DeleteArticleFiles(m_job, m_plan);
            return false;
        }
        return !TakeStopRequest();
    }

    bool publish()
    {
        const bool withReplies = m_job.datapost.isreply;
        const int code = withReplies ? StepPublishWithReplies : StepPublish;
        stage(code);
        const PublishResult published = withReplies ? PublishWithReply(m_job) : PublishArticle(m_job);
        if (published.accepted && !m_accepted)
            recordAcceptance();
        if (published.ok)
            return true;
        // Not taken by the site and stopped: nothing to record. Taken, the stopped or failed replies are.
        if (!m_accepted && TakeStopRequest())
            return false;
        recordFailure({.errflag = code});
        DeleteArticleFiles(m_job, m_plan);
        return false;
    }

    bool succeed()
    {
        RunState &state = runState();
        m_document = Json(); // the upload is over: the document goes
        deleteTransferFiles(m_job);
        // The acceptance already recorded the publication; only a code written before it is replaced.
        if (m_errflagSoFar != 0 || !m_acceptanceCommitted) {
            m_errflagSoFar = 0;
            if (!recordOutcome({.errflag = 0, .posted = true, .stamped = !m_acceptanceCommitted}))
                return false;
        }
        stage(StepBeforePages);
        saveChangedCookies();
        if (state.AutoMode) {
            ++DataConfig.postsucceed;
            state.NextArticleDelay = DrawArticleDelay(m_plan);
        }
        SetBusyCursor(false);
        info(QStringLiteral("状态：文章处理结束\r\n") + timeOfDay(), LogColour::Blue);
        if (state.AutoMode && m_plan.postnum > 0 && DataConfig.postsucceed >= m_plan.postnum) {
            state.WaitingForNextPlan = true;
            info(QStringLiteral("\r\n状态：已达到本次方案文章发布最大执行数量"), LogColour::Black);
        }
        return true;
    }

    // Only what the article changed goes back: a write that leaves the column as it was is a commit for
    // nothing. A publishing rule without simulated login had its cookies emptied by the publishing stage.
    void saveChangedCookies()
    {
        if (m_job.datacj.lgcookies != m_loadedListCookies)
            saveCookies("update rule_c set lgcookies=:lgcookies where id=:id", "lgcookies",
                        m_job.datacj.lgcookies, m_plan.rulecj);
        if (m_job.datapost.postcookies != m_loadedPostCookies)
            saveCookies("update rule_post set postcookies=:postcookies where id=:id", "postcookies",
                        m_job.datapost.postcookies, m_plan.rulepost);
    }

    // ---- the row

    // The site took the article: recorded at once, in a commit of its own, before any reply or upload can
    // fail or be stopped.
    void recordAcceptance()
    {
        if (m_accepted)
            return;
        m_accepted = true;
        recordOutcome({.errflag = m_errflagSoFar, .posted = true, .stamped = true});
    }

    // Writes the outcome; once the site has taken the article every write carries the publication with it
    // until one has been committed. A write that fails is a red line, a failed run and the end of automatic
    // mode: the next step must not post a published article again.
    bool recordOutcome(RowOutcome outcome)
    {
        const bool carriesAcceptance = m_accepted && !m_acceptanceCommitted;
        if (carriesAcceptance) {
            outcome.posted = true;
            outcome.stamped = true;
        }
        QString error;
        if (!WriteRowOutcome(m_job.id, outcome, error)) {
            info(QStringLiteral("错误：") + error, LogColour::Red);
            m_writeFailed = true;
            runState().AutoMode = false;
            return false;
        }
        if (carriesAcceptance)
            m_acceptanceCommitted = true;
        return true;
    }

    // Records a failure and ends the run: false.
    bool recordFailure(const RowOutcome &outcome)
    {
        recordOutcome(outcome);
        return false;
    }

    void stage(int code)
    {
        m_step = code;
        if (const ArticleStageHook &hook = articleStageHook())
            hook(code);
    }

    void failWithException(const QString &message)
    {
        // A failure is never "正常": before the first page, and before the site took the article, it counts
        // as a failed fetch.
        int code = m_step;
        if (code == StepBeforePages && !m_accepted)
            code = StepFetchPage;
        if (m_job.have)
            recordOutcome({.errflag = code});
        info(QStringLiteral("错误：") + message, LogColour::Red);
        WorkStateStop();
        m_result = false;
    }

    // The end of every run: what a stop left is deleted, the grid shows the rows as they are now, and the
    // plan log gets the article's entry.
    void finish()
    {
        if (TakeStopRequest()) {
            DeleteArticleFiles(m_job, m_plan);
            runHost().clearProgress();
        }
        runHost().refreshPendingRows();
        if (m_plan.log_use)
            WriteWorkLog(QStringLiteral("file"), m_job.listtitle, m_plan, PlanLogResult, PlanLogPost,
                         PlanLogInfo);
    }

    QString m_rowId;
    TRDataFile m_job;
    TRDataPlan m_plan;
    Json m_document;
    QString m_loadedListCookies;
    QString m_loadedPostCookies;
    int m_step = StepBeforePages;
    int m_errflagSoFar = 0; // the code the row holds from this run (7 after a forced download failure)
    bool m_titleSeen = false;
    bool m_accepted = false;            // the site took the article
    bool m_acceptanceCommitted = false; // and the row says so
    bool m_writeFailed = false;
    bool m_titleAnswered = false; // the title check answered for the article: m_result holds the result
    bool m_result = false;
};

} // namespace

ArticleStageHook &articleStageHook()
{
    static ArticleStageHook hook;
    return hook;
}

int DrawArticleDelay(const TRDataPlan &plan)
{
    return qMin(plan.plandelaymin, plan.plandelaymax) +
           RandomBelow(qAbs(plan.plandelaymax - plan.plandelaymin));
}

void DeleteArticleFiles(const TRDataFile &job, const TRDataPlan &)
{
    if (!job.datacj.down || job.savepath.isEmpty())
        return;
    for (const QString &path : ArticleFilesWritten(job))
        QFile::remove(path);
    deleteTransferFiles(job);
}

bool workfile(const QString &fileid)
{
    RunState &state = runState();
    if (RestartIfDue())
        return false;
    if (TakeStopRequest())
        return false;
    QString rowId = fileid.trimmed();
    if (rowId.isEmpty()) {
        // The running plan's own first pending row, read from the table: the grid may show another plan's
        // rows, or rows this run already wrote.
        const PendingRowLookup next = state.CurrentPlanId.isEmpty() ? PendingRowLookup{.ok = true}
                                                                    : NextPendingRow(state.CurrentPlanId);
        if (!next.ok) {
            info(QStringLiteral("错误：") + next.error, LogColour::Red);
            WorkStateStop();
            return false;
        }
        if (next.id.isEmpty()) {
            state.WaitingForNextPlan = true;
            info(QStringLiteral("\r\n状态：没有待处理的文章"), LogColour::Black);
            return true;
        }
        rowId = next.id;
    }
    ClearWorkViews(QString());
    return ArticleRun(rowId).run();
}
