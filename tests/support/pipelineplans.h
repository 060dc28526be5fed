#pragma once

#include "support/fixturesite.h"
#include "support/publishingendpoint.h"

#include <QString>
#include <QVariantMap>

// A whole plan that collects a section of the fixture site and publishes to a loopback endpoint: its
// collection rule (FixtureSite::pipelineRule), an intermediate rule, a publishing rule that asks the
// endpoint's duplicate check and posts the title ("title"), the body ("content") and the author ("author"),
// and the plan, with no delays. Inserted into the settings database of the data module (DM); the plan's id,
// or 0 when an insert failed.
struct PipelinePlan
{
    bool gbk = true;
    int lists = 1;             // list pages the rule reads in turn
    QString downloadFolder{};  // the plan's download folder (filepath)
    QVariantMap planColumns{}; // columns of plan over the defaults
    QVariantMap postColumns{}; // columns of rule_post over the defaults
    QVariantMap ruleColumns{}; // columns of rule_c over the fixture's
    QVariantMap keyColumns{};  // columns of rule_key
    QString planConfigs = QStringLiteral(R"({"nextplandelay":0,"plandelaymax":0})");
};
int insertPipelinePlan(const FixtureSite &site, const PublishingEndpoint &endpoint, const PipelinePlan &plan);

// The public address prefix of the uploaded files in the bodies the endpoint receives.
QString pipelineFilesUrl();
// The body the endpoint receives for article i of list k, as a pattern: the first page's text, its picture
// under the public address (named by the download), the paging page's text.
QString pipelineContentPattern(bool gbk, int list, int i);
