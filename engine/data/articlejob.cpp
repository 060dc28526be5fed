/*
 * Turns one row of table list into a job ready for the pipeline. LoadArticle reads the row, uses
 * its planid to load the plan, and then uses the rule numbers in the plan to load the three rules
 * into the job. The first step that fails puts its message in errmsg and ends the load.
 * BuildPostParams runs last because it works from the publishing rule in job.datapost.
 */
#include "engine/data/articlejob.h"

#include "engine/data/loaders.h"
#include "engine/data/rowreader.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/rules/rulepattern.h"
#include "engine/rules/valuetemplate.h"

#include <QSqlRecord>

#include <exception>

namespace {

const QString ArticleMissing = QStringLiteral("未找到该文章");
const QString ArticleReadFailed = QStringLiteral("读取文章信息发生异常");
const QString ParamsFailed = QStringLiteral("数据项初始化出席异常");

// False when the row has no title: such a row counts as not found.
bool readListColumns(const RowReader &row, TRDataFile &job)
{
    // These are filled in before the title test, so a row refused for its title still leaves its
    // ids and list link in the job.
    job.id = row.integer("id");
    job.planid = row.integer("planid");
    job.cid = row.integer("cid");
    job.listlink = row.text("listlink").trimmed();
    if (row.isNull("title"))
        return false;
    job.listtitle = row.text("title");
    job.link = row.text("link").trimmed();
    job.litpic = row.text("litpic").trimmed();
    job.listparas = row.text("paras").trimmed();
    job.posttime = row.dateTime("posttime");
    // A row without a usable time is dated now, and posttime2 starts from the same value.
    if (!job.posttime.isValid())
        job.posttime = QDateTime::currentDateTime();
    job.posttime2 = job.posttime;
    job.errflag = row.integer("errflag");
    job.savepath.clear();
    job.subuppath.clear();
    job.upfiles.clear();
    return true;
}

// Returns false in every case, so a caller can record the failure and leave in one statement.
bool failJob(TRDataFile &job, const QString &message)
{
    job.have = false;
    job.errmsg = message;
    return false;
}

// The plan and its three rules, each loaded and checked in turn; the first failure gives its message.
bool loadPlanAndRules(TRDataFile &job, TRDataPlan &plan)
{
    LoadPlan(plan, QString::number(job.planid));
    // Both delays are set before the plan is checked, so a refused plan still changes them.
    runState().NextArticleDelay = plan.plandelaymin;
    BaseSettings.delaytime = plan.nextplandelay;
    if (CheckPlanRules(plan) != 0)
        return failJob(job, plan.errmsg);

    LoadCjRule(job.datacj, QString::number(plan.rulecj));
    if (CheckCjRule(job.datacj, plan.name) != 0)
        return failJob(job, job.datacj.errmsg);
    LoadKeyRule(job.datakey, QString::number(plan.rulemg));
    if (CheckKeyRule(job.datakey, plan.name) != 0)
        return failJob(job, job.datakey.errmsg);
    LoadPostRule(job.datapost, QString::number(plan.rulepost));
    if (CheckPostRule(job.datapost, plan.name) != 0)
        return failJob(job, job.datapost.errmsg);
    return true;
}

} // namespace

bool LoadArticle(TRDataFile &job, TRDataPlan &plan, const QString &id)
{
    job.have = false;
    if (id.trimmed().isEmpty())
        return failJob(job, ArticleMissing);
    try {
        QSqlRecord row;
        // Without a data module the lookup counts as failed, which gives the read error and not
        // the message for a missing article.
        switch (DM ? ReadRowById(DM->FconnData(), "list", id, &row) : RowLookup::Failed) {
        case RowLookup::Missing:
            return failJob(job, ArticleMissing);
        case RowLookup::Failed:
            return failJob(job, ArticleReadFailed);
        case RowLookup::Found:
            break;
        }
        job.errmsg.clear();
        if (!readListColumns(RowReader(row), job))
            return failJob(job, ArticleMissing);
    } catch (const std::exception &) {
        return failJob(job, ArticleReadFailed);
    }

    if (!loadPlanAndRules(job, plan))
        return false;

    try {
        BuildPostParams(job);
    } catch (const std::exception &) {
        return failJob(job, ParamsFailed);
    }
    // Set only here, once the row, plan, rules and parameters are all in place.
    job.have = true;
    return true;
}

void BuildPostParams(TRDataFile &job)
{
    QStringList names;
    QStringList templates;
    SplitAtBlocks(job.datapost.paralistvalue, names, templates);
    const std::pair<QString, QString> standard[] = {
        {job.datapost.ptitle, QStringLiteral("标题")},
        {job.datapost.pcontent, QStringLiteral("正文")},
        {job.datapost.psurl, QStringLiteral("列表文章网址")},
    };
    for (const auto &[name, field] : standard) {
        // An extra parameter wins over a standard one: with "Title" in names and ptitle "title",
        // nothing is added and the extra one's template stays. Each addition goes to both lists,
        // which are paired by index below.
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) {
            names << name;
            templates << MarkerText(field, QStringLiteral("data"));
        }
    }
    job.postparas.clear();
    for (qsizetype i = 0; i < names.size(); ++i)
        job.postparas.append(TRpostpara{names.at(i), templates.value(i), QString()});
}
