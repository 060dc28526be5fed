#pragma once

#include "engine/data/articlejob.h"
#include "engine/text/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Names and addresses of an article's attachments: the name stamp, the sub-folders (local and remote) made
// from the rules' templates, the public address of a downloaded file, and the rewriting of the source
// addresses in the item values to those public addresses.

// The collection time as the names carry it: day, hour, minute, second, two digits each ("ddhhnnss").
QString NameStamp(const QDateTime &time);

// A sub-folder template expanded for the article: its time tags with the job's posttime, its item
// references from every page of the document (without separators), leftover "<[...]>" tags removed,
// trimmed.
QString ExpandSubFolder(const QString &folderTemplate, const TRDataFile &job, const Json &document);

// The sub-folder of the download folder: "\" turned into "/", a trailing "/" ensured and one leading "/"
// dropped. ok is false when what is left is not a relative path that stays inside the folder (a ".." part,
// a second leading "/", a drive colon, the characters a name cannot hold).
QString DownloadSubFolder(const QString &expanded, bool *ok);

// The remote sub-folder as the public addresses carry it: "/" separators, a trailing "/", no leading "/".
QString RemoteSubFolder(const QString &expanded);

// The public address of the upload folder: the publishing rule's Urlfile with a "/" after it, followed by
// the job's subuppath.
QString UploadBase(const TRDataFile &job);

// The public address of a file of that local name: the base followed by the name, with the characters a URL
// cannot carry literally ("%", "#", "?", ",", blanks, quotes, "<", ">" and control characters)
// percent-encoded as UTF-8. Kept server names hold such characters ("a%2ab%3f, #1.jpg").
QString PublicFileAddress(const QString &base, const QString &name);

// One line of the codes list: a compact JSON object {"code": the source address lower-cased, "file": the
// public address}.
QString CodeLine(const QString &sourceAddress, const QString &publicAddress);

// The value with every source address of the codes lines replaced (ignoring case) by its public address, in
// one pass from the start, the longest source first wherever several start at one place: a replacement is
// never searched again, so a shorter address cannot match inside a public address already written.
QString RewriteAddresses(const QString &value, const QStringList &codeLines);
