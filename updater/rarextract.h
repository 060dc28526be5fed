#pragma once

#include <QString>
#include <QStringList>

// RAR archives of an update, read with libarchive.
namespace ovrs {

struct RarExtraction
{
    // Where the entries go; must exist. Entries keep their folders below it.
    QString folder;
    QString archive;
    // The entries to extract (paths inside the archive, "/" or "\" alike); empty for all. A name stands for
    // the entry of exactly that path; only when there is none, for the one entry that differs from it in
    // letter case alone.
    QStringList names{};
    // Extraction stops, failed, when the entries written would exceed this many bytes together.
    qint64 maxTotalBytes = 1LL << 30;
};

// Extracts the archive's entries into the folder; true when every wanted entry was written whole. An entry
// whose path is absolute or leads upwards, a link of either kind, or anything else that is not a plain file
// or folder is refused (and the extraction goes on with the next entry, but the result is false). A named
// entry that the archive lacks, a damaged or truncated archive, a file that cannot be written, or one whose
// path an earlier entry already took (nothing is replaced) is a failure as well; so is any warning while an
// entry is read or written. Nothing outside the folder is ever written.
bool ExtractRar(const RarExtraction &request);

// An entry path inside the archive, checked: its segments joined by "/", without "." segments; empty when it
// is absolute, names a drive, or has a ".." or empty segment.
QString SafeArchivePath(const QString &entryPath);

} // namespace ovrs
