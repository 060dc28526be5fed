/*
 * Writes the linked settings rows of a complete collect-and-publish plan, and gives the pattern
 * its published bodies have to match. The three rule rows go in first because the plan row refers
 * to them by id. Defaults are laid down before the caller's columns, so the caller's values win.
 */
#include "support/pipelineplans.h"

#include "engine/data/tdm.h"
#include "support/rows.h"

#include <QRegularExpression>

QString pipelineFilesUrl()
{
    return QStringLiteral("http://127.0.0.1/files");
}

// Everything but the picture's file name is escaped and so matched literally, and the anchors rule
// out extra text before or after. The name is left open because the download chooses it:
// "a_1-b.png" matches, "a.b.png" does not.
QString pipelineContentPattern(bool gbk, int list, int i)
{
    return QStringLiteral("^") +
           QRegularExpression::escape(QStringLiteral("<p>") + FixtureSite::pipelineBody(gbk, list, i) +
                                      QStringLiteral("</p><img src=\"") + pipelineFilesUrl() +
                                      QLatin1Char('/')) +
           QStringLiteral("[0-9A-Za-z_-]+\\.png") +
           QRegularExpression::escape(QStringLiteral("\"><p>") +
                                      FixtureSite::pipelinePagingPart(gbk, list, i) +
                                      QStringLiteral("</p>")) +
           QStringLiteral("$");
}

int insertPipelinePlan(const FixtureSite &site, const PublishingEndpoint &endpoint, const PipelinePlan &plan)
{
    if (!DM)
        return 0;
    // Inserting one map into another replaces equal keys, and keys are case-sensitive. An override
    // must therefore use the spelling below, such as "Len_t_l" but "len_c_l", or it becomes an
    // additional entry instead of a replacement.
    QVariantMap ruleColumns = site.pipelineRule(plan.gbk, plan.lists);
    ruleColumns.insert(plan.ruleColumns);
    const int ruleId = insertTestRow(DM->FConnbase(), QStringLiteral("rule_c"), ruleColumns);
    QVariantMap key{{"name", QStringLiteral("管线中间规则")}};
    key.insert(plan.keyColumns);
    const int keyId = insertTestRow(DM->FConnbase(), QStringLiteral("rule_key"), key);
    QVariantMap post{{"name", plan.gbk ? QStringLiteral("GBK发布") : QStringLiteral("UTF-8发布")},
                     {"URLchk", QString(endpoint.checkUrl() + QStringLiteral("?title=<%title%>"))},
                     {"URLpost", endpoint.postUrl()},
                     {"ptitle", QStringLiteral("title")},
                     {"pcontent", QStringLiteral("content")},
                     {"paralistvalue", QStringLiteral("<@author@><[作者]><@/author@>")},
                     {"URLfile", pipelineFilesUrl()},
                     {"Len_t_l", 200},
                     {"len_c_l", 1000000}};
    post.insert(plan.postColumns);
    const int postId = insertTestRow(DM->FConnbase(), QStringLiteral("rule_post"), post);
    QVariantMap columns{{"name", plan.gbk ? QStringLiteral("GBK方案") : QStringLiteral("UTF-8方案")},
                        {"rulecj", ruleId},
                        {"rulemg", keyId},
                        {"rulepost", postId},
                        {"plandelay", 0},
                        {"selfchk", 1}, // its own rows, also where another plan collected the same links
                        {"filepath", plan.downloadFolder},
                        {"configs", plan.planConfigs}};
    columns.insert(plan.planColumns);
    // A zero id means a rule row failed; the plan is then not inserted, but rule rows that
    // succeeded stay in the database.
    return ruleId && keyId && postId ? insertTestRow(DM->FConnbase(), QStringLiteral("plan"), columns) : 0;
}
