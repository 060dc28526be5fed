#pragma once

#include "engine/data/articlejob.h"
#include "engine/text/json.h"

#include <QString>
#include <QStringList>

// The attachment stage of an article: the files its data items reference are downloaded into the plan's
// download folder, named by the plan's policy, watermarked, and their addresses in the item values replaced
// by the addresses they will have on the user's site. The job then carries savepath, subuppath, upfiles
// (the public addresses, for the publishing parameter) and downfiles (the local names, for the upload and
// for deleting what the article wrote when it fails).

// The lists one stage keeps across all items of the article.
struct AttachmentLists
{
    QStringList found;  // addresses already handled; a failed one's entry is blanked
    QStringList failed; // addresses whose download failed while forcepost lets the article go on
    QStringList files;  // the public address of every downloaded file, each once; becomes upfiles
    QStringList codes;  // one CodeLine per download: source address and public address
};

// Where an item's addresses were found: the page they came from (the origin of every address, so a local
// file is read only from a local page) and whether the Referer header is left out (the item's noreferer).
struct AttachmentSource
{
    QString pageUrl;
    bool noReferer = false;
};

// Runs the stage over every item of the page document (and writes the new values back into it). True when
// the rule downloads nothing or every download succeeded; false when one failed (forcepost lets the article
// go on; the failed files are then listed) or the folders are unusable.
bool DownloadArticleFiles(Json &document, TRDataFile &job, const TRDataPlan &plan);

// The three ways an item names its files: attributes whose address ends in one of the rule's extensions,
// attributes whose address holds one of the rule's dynamic-download texts, and an item whose value is a
// list of addresses ("#-0-#" between them; extension X names the files when it is not empty). Each adds to
// the shared lists and returns false when a download failed without forcepost; a stop ends it with true.
bool DownloadByExtensions(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                          AttachmentLists &lists, QString &value, const QString &stamp);
bool DownloadByAttribute(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                         AttachmentLists &lists, QString &value, const QString &stamp);
bool DownloadUrlList(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                     AttachmentLists &lists, QString &value, const QString &extension, const QString &stamp);

// The full paths of the files this article wrote into its download folder (a failed article deletes these
// and nothing else: a same-name skip left an earlier article's file in place, which stays).
QStringList ArticleFilesWritten(const TRDataFile &job);
