/*
 * Turns templates, file names and code lines into the folders, public addresses and rewritten
 * values the attachment download works with. Each function works from its arguments and keeps no
 * state between calls. UploadBase reads the job's subuppath, so prepareFolders must have stored
 * the RemoteSubFolder result there first. Each recorded file then becomes a PublicFileAddress and
 * a CodeLine, and RewriteAddresses applies the lines gathered so far to an item's value.
 */
#include "run/attachmentnames.h"

#include "engine/rules/fieldrefs.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/filenames.h"
#include "engine/text/text.h"

#include <QDir>

#include <algorithm>
#include <bitset>
#include <memory>

QString NameStamp(const QDateTime &time)
{
    // The 5th at 14:03:09 gives "05140309"; month and year are not in it.
    return time.toString(QStringLiteral("ddHHmmss"));
}

QString ExpandSubFolder(const QString &folderTemplate, const TRDataFile &job, const Json &document)
{
    QString text = ExpandTimeFieldMarker(folderTemplate, job.posttime);
    text = ExpandJsonFieldRefs(job, document, AllPages, QStringLiteral("quote"), text);
    // Must come after both expansions, or it would delete the tags they fill in. The lazy match
    // ends at the first "]>", so "a<[x]>b<[y]>c" keeps its "b".
    text = RegexReplaceText(text, QStringLiteral("<\\[[\\s\\S]*?\\]>"), QString(), true, false, false);
    return text.trimmed();
}

QString DownloadSubFolder(const QString &expanded, bool *ok)
{
    *ok = true;
    if (expanded.isEmpty())
        return expanded;
    QString folder =
        EnsureSuffix(QString(expanded).replace(QLatin1Char('\\'), QLatin1Char('/')), QStringLiteral("/"));
    // "\img\a" has become "/img/a/" by now and ends as "img/a/".
    if (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    // The joined path must still lie under the download folder: no part may climb out of it.
    const QString cleaned = QDir::cleanPath(QStringLiteral("/root/") + folder);
    *ok = IsValidFileName(folder) && cleaned.startsWith(QLatin1String("/root/"));
    // Returned even when ok is false, so that prepareFolders can show the refused name.
    return folder;
}

QString RemoteSubFolder(const QString &expanded)
{
    if (expanded.isEmpty())
        return expanded;
    QString folder =
        EnsureSuffix(QString(expanded).replace(QLatin1Char('\\'), QLatin1Char('/')), QStringLiteral("/"));
    if (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    return folder;
}

QString UploadBase(const TRDataFile &job)
{
    QString base = job.datapost.Urlfile;
    // An empty Urlfile gets no "/", which would turn the address into one from the site root.
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + job.subuppath;
}

QString PublicFileAddress(const QString &base, const QString &name)
{
    // "%" is included so that a literal "%2a" in a name becomes "%252a" and decodes back to the
    // same name. A bare comma would split the comma-joined upfiles.
    static const QString escaped = QStringLiteral("%#?,\"'<> ");
    QString address = base;
    for (const QChar c : name) {
        if (escaped.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f) {
            // Encoding one UTF-16 unit at a time works because the escaped characters are all
            // ASCII; surrogate halves take the other branch unchanged.
            address += QString::fromLatin1(QString(c).toUtf8().toPercentEncoding());
        } else {
            address += c;
        }
    }
    return address;
}

QString CodeLine(const QString &sourceAddress, const QString &publicAddress)
{
    Json line = Json::object();
    line["code"] = sourceAddress.toLower().toStdString();
    line["file"] = publicAddress.toStdString();
    return JsonText::write(line);
}

namespace {

struct Replacement
{
    QString folded; // the source as compared: foldCase of the lower-cased address
    QString file;
};

QList<Replacement> replacementsOf(const QStringList &codeLines)
{
    QList<Replacement> list;
    for (const QString &line : codeLines) {
        Json object;
        if (!JsonText::parseObject(line, &object))
            continue;
        const QString code = JsonText::readText(object, "code");
        // An empty source must stay out: RewriteAddresses reads the first unit of each and
        // advances by its length.
        if (!code.isEmpty())
            list.append({foldCase(code), JsonText::readText(object, "file")});
    }
    // Stable, so of two lines with the same source the earlier one wins.
    std::stable_sort(list.begin(), list.end(), [](const Replacement &a, const Replacement &b) {
        return a.folded.size() > b.folded.size();
    });
    return list;
}

} // namespace

QString RewriteAddresses(const QString &value, const QStringList &codeLines)
{
    const QList<Replacement> replacements = replacementsOf(codeLines);
    if (replacements.isEmpty() || value.isEmpty())
        return value;
    // Matches are found in folded but cut out of value by the same indexes, so both must have
    // equal length.
    const QString folded = foldCase(value);
    // A quick test of the first unit keeps the scan cheap on long values.
    auto starts = std::make_unique<std::bitset<65536>>();
    for (const Replacement &r : replacements)
        starts->set(r.folded.at(0).unicode());

    QString result;
    result.reserve(value.size());
    qsizetype copiedTo = 0;
    qsizetype i = 0;
    while (i < folded.size()) {
        const Replacement *hit = nullptr;
        if (starts->test(folded.at(i).unicode())) {
            for (const Replacement &r : replacements) {
                // The list is sorted longest first, so the first hit is the longest.
                if (QStringView(folded).mid(i).startsWith(r.folded)) {
                    hit = &r;
                    break;
                }
            }
        }
        if (!hit) {
            ++i;
            continue;
        }
        // Unmatched text is copied only here and after the loop. With "ab" replaced by "Q", "xAby"
        // hits at 1, appends "x" and "Q", moves copiedTo to 3, and the tail adds "y".
        result += QStringView(value).mid(copiedTo, i - copiedTo);
        result += hit->file;
        i += hit->folded.size();
        copiedTo = i;
    }
    result += QStringView(value).mid(copiedTo);
    return result;
}
