#include "updater/rarextract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>

namespace ovrs {

namespace {

struct ReaderDeleter
{
    void operator()(archive *reader) const { archive_read_free(reader); }
};
struct WriterDeleter
{
    void operator()(archive *writer) const { archive_write_free(writer); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;
using Writer = std::unique_ptr<archive, WriterDeleter>;

QString entryPath(archive_entry *entry)
{
    if (const wchar_t *wide = archive_entry_pathname_w(entry))
        return QString::fromWCharArray(wide);
    const char *narrow = archive_entry_pathname(entry);
    return narrow ? QString::fromUtf8(narrow) : QString();
}

Reader openArchive(const QString &archive)
{
    Reader reader(archive_read_new());
    if (!reader)
        return nullptr;
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archive).constData(), 1 << 16) !=
        ARCHIVE_OK)
        return nullptr;
    return reader;
}

// The checked paths of the archive's entries; nullopt when it cannot be read through.
std::optional<QStringList> entryPaths(const QString &archive)
{
    Reader reader = openArchive(archive);
    if (!reader)
        return std::nullopt;
    QStringList paths;
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return paths;
        if (status < ARCHIVE_WARN || archive_read_data_skip(reader.get()) < ARCHIVE_WARN)
            return std::nullopt;
        paths.append(SafeArchivePath(entryPath(entry)));
    }
}

// The entry a wanted name stands for: the entry of exactly that path; without one, the single entry that
// differs from it only in letter case. Empty when the archive lacks it, or holds it in several letter cases
// but none exactly: on a file system that tells cases apart, any one of them could be the wrong file.
QString resolvedName(const QString &name, const QStringList &paths)
{
    const QString wanted = SafeArchivePath(name);
    if (wanted.isEmpty() || paths.contains(wanted))
        return wanted;
    QString found;
    for (const QString &path : paths) {
        if (path.compare(wanted, Qt::CaseInsensitive) != 0 || path == found)
            continue;
        if (!found.isEmpty())
            return {};
        found = path;
    }
    return found;
}

// Copies the entry's data to the writer, counting it against the budget; false when the data is damaged,
// is not written whole or goes over the budget. A warning of either side counts as a failure: the writer
// warns, for one, when it was given a file it did not create and drops the data.
bool copyData(archive *reader, archive *writer, qint64 &budget)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return true;
        if (status != ARCHIVE_OK)
            return false;
        budget -= qint64(size);
        if (budget < 0)
            return false;
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return false;
    }
}

// Whether anything, a link included, stands at the path.
bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Flags of the writer: paths with "..", paths through a symbolic link on disk and absolute paths refused
// (the last by SafeArchivePath, since the entries are given the folder's absolute path), nothing of the
// entry's owner or permissions restored, no file replaced that the archive already wrote.
constexpr int SecureFlags =
    ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE;

} // namespace

QString SafeArchivePath(const QString &entryPath)
{
    QString path = entryPath;
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/') || (path.size() >= 2 && path.at(1) == u':'))
        return {};
    while (path.endsWith(u'/'))
        path.chop(1);
    QStringList kept;
    for (const QString &segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == u"..")
            return {};
        if (segment != u".")
            kept.append(segment);
    }
    return kept.join(u'/');
}

bool ExtractRar(const RarExtraction &request)
{
    // The folder without any symbolic link in its path, so that the writer's check of the path against
    // links on disk sees only what the archive adds.
    const QString folder = QFileInfo(request.folder).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Named entries are first looked up among all the archive's paths, so that an exact match wins over
    // one that differs only in letter case wherever either stands.
    QStringList wanted;
    if (!request.names.isEmpty()) {
        const std::optional<QStringList> paths = entryPaths(request.archive);
        if (!paths)
            return false;
        for (const QString &name : request.names) {
            const QString entry = resolvedName(name, *paths);
            if (entry.isEmpty())
                return false;
            wanted.append(entry);
        }
    }
    Reader reader = openArchive(request.archive);
    Writer writer(archive_write_disk_new());
    if (!reader || !writer)
        return false;
    archive_write_disk_set_options(writer.get(), SecureFlags);

    bool whole = true;
    QStringList written;
    qint64 budget = request.maxTotalBytes;
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return false; // a damaged archive: nothing after this point can be read
        const QString path = SafeArchivePath(entryPath(entry));
        const mode_t type = archive_entry_filetype(entry);
        const bool plain = (type == AE_IFREG || type == AE_IFDIR) && !archive_entry_hardlink(entry) &&
                           !archive_entry_symlink(entry);
        // A refused entry fails the extraction when it was wanted (an unsafe path is wanted only when all
        // entries are); the next entry is read all the same.
        if (path.isEmpty()) {
            whole = whole && !request.names.isEmpty();
            continue;
        }
        if (!wanted.isEmpty() && !wanted.contains(path))
            continue;
        // A warning on the header (a name that did not convert, for one) leaves the entry in doubt.
        if (!plain || status != ARCHIVE_OK) {
            whole = false;
            continue;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > budget)
            return false;
        // The writer never replaces what is there: it reports the entry written and drops it. A file
        // whose path an earlier entry took (a folder made for "d/f" before the file "d", or the same path
        // twice) is therefore not written, and a folder only counts when a folder stands there.
        const QString target = folder + u'/' + path;
        if (type == AE_IFREG && pathTaken(target)) {
            whole = false;
            continue;
        }
        archive_entry_set_pathname_utf8(entry, target.toUtf8().constData());
        archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : 0644);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            whole = false;
            continue;
        }
        if (type == AE_IFREG && !copyData(reader.get(), writer.get(), budget))
            return false;
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK ||
            (type == AE_IFDIR && !QFileInfo(target).isDir())) {
            whole = false;
            continue;
        }
        written.append(path); // only now: whole, and where it belongs
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        whole = false;
    for (const QString &entry : std::as_const(wanted))
        whole = whole && written.contains(entry);
    return whole;
}

} // namespace ovrs
