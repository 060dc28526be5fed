#pragma once

#include "engine/data/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One publishing parameter: the name sent to the site, its value template and, once the publishing step
// has expanded it, its value.
struct TRpostpara
{
    QString name{};
    QString rule{};
    QString value{};
};

// One file the attachment stage put into the download folder for an article: its name there, and whether
// this article wrote it. A same-name skip names a file that an earlier article wrote; such a file is
// uploaded and linked but never deleted or changed for this article.
struct TRArticleFile
{
    QString name;
    bool written = false;
};

// One collected article in work: its row of table list, the plan's three rules, and what the pipeline
// fills in as the article goes through collection, processing, download, upload and publication.
struct TRDataFile
{
    bool have = false;
    int errflag = 0;
    QString errmsg;
    int id = 0;
    int planid = 0;
    int cid = 0;
    QString listlink;
    QString listtitle;
    QString link;
    QString truelink; // the real address after redirects, set by the pipeline
    QString litpic;
    QString listparas;
    QDateTime posttime;
    QDateTime posttime2;
    QList<TRpostpara> postparas;
    QString savepath;
    QString subuppath;
    QString upfiles;
    // The files behind upfiles, in download order, each name once: what the upload sends and what a failed
    // article deletes (only the ones it wrote).
    QList<TRArticleFile> downfiles;
    // Transfer files (paths) the downloads left in the folder to be resumed: deleted with the article's
    // files, by name, so that the cost of an article never depends on the files the folder holds.
    QStringList transferFiles;
    TRDataCj datacj;
    TRDataKey datakey;
    TRDataPost datapost;
    // Called by the publishing step the moment the site has accepted the article, before any reply is
    // posted, so the run can record it as published whatever happens after.
    std::function<void()> accepted;
};

// Loads the list row (from DM->FconnData()), its plan and the plan's three rules, and checks them. The
// result is job.have; job.errmsg says why not. Also sets NextArticleDelay and BaseSettings.delaytime from
// the plan. The user agent the collection rule picked is job.datacj.pickedUserAgent, for the caller to use.
bool LoadArticle(TRDataFile &job, TRDataPlan &plan, const QString &id);

// job.postparas: the extra parameters of the publishing rule in order, then the title, body and list-URL
// parameters when the rule names them and they are not already among the extra ones.
void BuildPostParams(TRDataFile &job);
