#pragma once

#include "engine/data/articlejob.h"
#include "engine/data/records.h"

#include <QString>

#include <functional>

// The article run: one pending row of table list is collected (its pages, paging and data items),
// checked, its attachments downloaded and uploaded, the article published, and the outcome written back
// into the row. Everything runs on the GUI thread and pumps events; a stop request ends the run after the
// stage in progress.

// The step codes: the stage an article is in, and the errflag its failure records.
enum ArticleStep : int
{
    StepBeforePages = 0, // also after a successful publication
    StepFetchPage = 2,
    StepTitleCheck = 4,
    StepAnalyseItems = 6,
    StepDownload = 7,
    StepUpload = 8,
    StepPublish = 9,
    StepPublishWithReplies = 10
};

// Runs one article: the row fileid, or with an empty fileid the first pending row of the current plan.
// True when the article was published, refused as a duplicate or for its title, or no row was left (the
// plan's turn is then over: WaitingForNextPlan). False when it was stopped, could not be loaded, failed at a
// stage, or its outcome could not be written.
//
// The moment the site has accepted the article the row is recorded as published (postflag, actionflag,
// posttime) in a commit of its own, so no later failure, stop or crash leads to a second post; a later
// failure records its step code beside it.
bool workfile(const QString &fileid);

// Deletes what the article's downloads wrote into its download folder (and nothing an earlier article
// wrote), and the transfer files ("*._tmp") left there.
void DeleteArticleFiles(const TRDataFile &job, const TRDataPlan &plan);

// The seconds before the next article of the plan: at random between its two delays.
int DrawArticleDelay(const TRDataPlan &plan);

// Called with the step code as each stage of an article begins (StepBeforePages once the page
// configuration is read). Tests make a stage fail by throwing from it; the program leaves it empty.
using ArticleStageHook = std::function<void(int stepCode)>;
ArticleStageHook &articleStageHook();
