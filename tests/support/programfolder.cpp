/*
 * Builds a temporary program folder from the source tree's resources and points the process at it,
 * then takes both down again. The constructor works in stages that each need the earlier ones:
 * files and databases, write permission, the process-wide folder, then the optional links and data
 * module. A failed stage clears m_valid and the later optional ones are skipped. The process-wide
 * setting means that only one such folder can be in effect at a time.
 */
#include "support/programfolder.h"

#include "engine/data/dbschema.h"
#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

namespace {
// An unreadable file gives an empty string, which the constructor treats as a missing schema.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The schema script of the source tree.
QString sourceSchemaScript()
{
    return readText(QStringLiteral(OV_SOURCE_DIR "/resources/ovmain.sql"));
}

QString oldVersionScript()
{
    return readText(QStringLiteral(OV_FIXTURES_DIR "/ov-3.0.9.sql"));
}

// Links rather than copies: every folder then names the same files, and the segmenter, which keeps the
// base data of files it has loaded, reads them once per test program.
bool linkWordSegData(const QString &folder)
{
    const QString target = folder + QStringLiteral("dll/wordseg/");
    if (!QDir().mkpath(target))
        return false;
    // The first argument of QFile::link is the existing file, the second the new link. The folder
    // passed in must end with "/", since names are simply appended.
    for (const char *name : {"dict.txt", "idf.txt", "copyright"})
        if (!QFile::link(QStringLiteral(OV_DIST_DIR "/dll/wordseg/") + QLatin1StringView(name),
                         target + QLatin1StringView(name)))
            return false;
    return true;
}
} // namespace

bool writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Comparing the count also turns a partial write into a failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

FileState FileState::of(const QString &path)
{
    FileState state;
    struct stat info
    {
    };
    // lstat describes a link itself, so even a dangling link exists here. The mode keeps the file
    // type bits, which makes a link and a regular file compare unequal; contents are read for
    // regular files only.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.exists = true;
    state.mode = unsigned(info.st_mode);
    QFile file(path);
    if (S_ISREG(info.st_mode) && file.open(QIODevice::ReadOnly))
        state.bytes = file.readAll();
    return state;
}

TestProgramFolder::TestProgramFolder(int options)
{
    if (!m_dir.isValid())
        return;
    const QString script = sourceSchemaScript();
    m_valid = !script.isEmpty() &&
              QFile::copy(QStringLiteral(OV_SOURCE_DIR "/resources/ovmain.sql"), schemaScript()) &&
              QFile::copy(QStringLiteral(OV_SOURCE_DIR "/resources/Orvinta.ini"), iniFile()) &&
              CreateDataDatabase(dataDb());
    if (m_valid) {
        if (options & OldVersion)
            m_valid = exec(baseDb(), oldVersionScript());
        else
            m_valid = CreateSettingsDatabase(baseDb(), script);
    }
    // QFile::copy carries permissions over, so copies from a read-only source tree would not be
    // writable.
    for (const QString &name : {iniFile(), baseDb(), schemaScript()})
        QFile::setPermissions(name, QFile::permissions(name) | QFile::WriteOwner);
    // Set before the data module exists, because its connect calls below are given no path.
    setProgramFolder(path());
    if (m_valid && (options & WithWordSegData))
        m_valid = linkWordSegData(path());
    if (m_valid && (options & WithDataModule)) {
        m_dm = new TDM;
        m_valid = m_dm->ConnectBaseDb() && m_dm->ConnectDataDb() && m_dm->switchSettingsToWal();
    }
}

TestProgramFolder::~TestProgramFolder()
{
    // The databases are closed before m_dir, destroyed after this body, removes their files.
    delete m_dm;
    setProgramFolder(QString());
}

QString TestProgramFolder::path() const
{
    return m_dir.path() + u'/';
}

// Existing targets are kept, so the folder's own databases and settings survive. Subfolders are
// not copied, and a build folder without files counts as failure.
bool TestProgramFolder::copyProgram() const
{
    const QDir dist(QStringLiteral(OV_DIST_DIR));
    const QFileInfoList files = dist.entryInfoList(QDir::Files);
    for (const QFileInfo &info : files) {
        const QString target = file(info.fileName());
        if (!QFileInfo::exists(target) && !QFile::copy(info.filePath(), target))
            return false;
    }
    return !files.isEmpty();
}

bool TestProgramFolder::exec(const QString &dbFile, const QString &script) const
{
    return withPrivateConnection(dbFile, [&](QSqlDatabase &db) { return ExecSqlScript(db, script); });
}

QVariant TestProgramFolder::value(const QString &dbFile, const QString &sql) const
{
    // The callback reports success even without a row; the outcome is carried by this variable,
    // which stays invalid if the query fails or is empty.
    QVariant first;
    withPrivateConnection(dbFile, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (query.exec(sql) && query.next())
            first = query.value(0);
        return true;
    });
    return first;
}
