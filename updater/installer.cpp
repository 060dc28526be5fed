/*
 * Takes a listed file from its entry to a checked file inside the program folder. PrepareTarget
 * settles the folders and leaf name, DownloadChecked fills the "._up" file there and returns its
 * identity, and RenameIntoPlace accepts that identity so the file renamed is the one checked.
 * MoveStagedFiles puts a whole tree in place through the same rename. Folders are made by
 * ensureFolderInside, which relies on LiesInside.
 */
#include "updater/installer.h"

#include "updater/httpclient.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>

namespace ovrs {

namespace {

constexpr int DownloadAttempts = 3;
constexpr qint64 MinExtractionLimit = 256LL * 1024 * 1024;
constexpr qint64 ExtractionRatio = 100;

QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Makes the folder one level at a time below programFolder, each level checked to lie inside it before
// anything is made in it: a level that is a link leading elsewhere stops the walk before it writes there.
bool ensureFolderInside(const QString &folder, const QString &programFolder)
{
    const QString root = withSlash(programFolder);
    // A textual prefix test; the closing slash keeps "/opt/ab" from passing as inside "/opt/a".
    if (!LiesInside(root, root) || !withSlash(folder).startsWith(root))
        return false;
    QString level = root;
    for (const QString &segment : folder.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        level += segment + u'/';
        // isDir follows links, so a link to a folder passes here and is judged by LiesInside
        // below.
        if (!QFileInfo(level).isDir() && !QDir().mkdir(level))
            return false;
        if (!LiesInside(level, root))
            return false;
    }
    return true;
}

} // namespace

bool LiesInside(const QString &path, const QString &folder)
{
    const QString inner = QFileInfo(path).canonicalFilePath();
    const QString outer = QFileInfo(folder).canonicalFilePath();
    if (inner.isEmpty() || outer.isEmpty())
        return false;
    return inner == outer || inner.startsWith(withSlash(outer));
}

std::optional<InstallTarget> PrepareTarget(const QString &programFolder, const TRdownfile &file)
{
    const std::optional<QString> path = NormalizedInstallPath(file.path);
    if (!path)
        return std::nullopt;
    const QString root = withSlash(programFolder);
    InstallTarget target;
    target.base = path->isEmpty() ? root : root + *path + u'/';
    const QString name = QString(file.name).replace(u'\\', u'/');
    const qsizetype slash = name.lastIndexOf(u'/');
    // Path "x" and name "a\b.txt" give base root/x/, folder root/x/a/ and leaf "b.txt"; a name
    // ending in a slash leaves no leaf and is refused.
    target.folder = slash < 0 ? target.base : target.base + name.left(slash + 1);
    target.leaf = name.mid(slash + 1);
    if (target.leaf.isEmpty() || !ensureFolderInside(target.base, root) ||
        !ensureFolderInside(target.folder, root))
        return std::nullopt;
    return target;
}

std::optional<FileIdentity> DownloadChecked(const TRdownfile &file, const InstallTarget &target)
{
    // The "." in the suffix makes HttpGetFile use the name whole, without a probe request.
    const QString upName = target.leaf + QStringLiteral("._up");
    for (int attempt = 0; attempt < DownloadAttempts && !netState().UpdateCancelled; ++attempt) {
        // HttpGetFile may rewrite url and name, so each attempt starts from fresh copies.
        QString url = file.url;
        QString name = upName;
        QByteArray received;
        FileIdentity written;
        const HttpFileResult result =
            HttpGetFile(url, target.folder, name,
                        HttpOptions{.maxBytes = file.size, .sha256 = &received, .written = &written});
        WrittenFile upFile;
        if (result == HttpFileDone && name == upName && received == file.sha256 &&
            upFile.open(target.upFile(), written) && upFile.size() == file.size)
            return written;
        upFile.close();
        // A failed transfer leaves written unset, so only a completed download that was refused is
        // deleted here.
        if (written.isValid() && IsWrittenFile(target.upFile(), written))
            QFile::remove(target.upFile());
    }
    return std::nullopt;
}

bool RenameIntoPlace(const QString &from, const QString &to, bool executable, const FileIdentity &written)
{
    WrittenFile file;
    if (!file.open(from, written))
        return false;
    struct stat old
    {
    };
    // 0 leaves the file's mode alone, as when nothing, or only a link, stands at the target.
    mode_t mode = 0;
    if (executable)
        mode = 0755;
    else if (::lstat(QFile::encodeName(to).constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    if (mode != 0 && !file.setMode(mode))
        return false;
    return RenameWrittenFile(from, to, file.identity());
}

bool MoveStagedFiles(const QString &staging, const QString &base, const QString &programFolder)
{
    const QDir stagingDir(staging);
    // Links in the staging folder are skipped, not moved; files moved before a failure stay in
    // place.
    QDirIterator files(staging, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString relative = stagingDir.relativeFilePath(from);
        const QString to = withSlash(base) + relative;
        if (!ensureFolderInside(QFileInfo(to).absolutePath(), programFolder) ||
            !RenameIntoPlace(from, to, false))
            return false;
    }
    return true;
}

qint64 ExtractionLimit(qint64 archiveSize)
{
    // 1 MiB may unpack to 256 MiB, the floor; 10 MiB to 1000 MiB.
    return qMax(MinExtractionLimit, archiveSize * ExtractionRatio);
}

} // namespace ovrs
