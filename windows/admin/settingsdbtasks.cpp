/*
 * Runs the four tasks of the settings-database window on the open settings connection. Each task
 * turns away an empty path and the program's own files, raises the running flag and checks the
 * picked file before any live row changes. Restore and importov3 pass the file's rows through a
 * RebuiltSettings and replace the live database by that rebuilt one. importov2 lets LegacyImport
 * write into the live connection, with the safety copy as the last way back. Success ends in
 * finishSuccessfully; a failed check or step ends in a box and false.
 */
#include "windows/admin/settingsdbtasks.h"

#include "engine/data/dbcopy.h"
#include "engine/data/dbschema.h"
#include "engine/data/dbversion.h"
#include "engine/data/legacysource.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "run/consoleservice.h"
#include "windows/admin/legacyimport.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString Caption = QStringLiteral("提示");
// Bytes: a file of 999 is refused, one of exactly 1000 goes on to the other tests.
constexpr qint64 SmallestDatabase = 1000; // what the program's start-up check asks of ov.sdb
constexpr int PauseBeforeRestoreMs = 500;

void tell(const QString &text)
{
    prompts().information(text, Caption);
}

// Without the data module this is an invalid connection, so the copy routines get that instead of
// a null DM being dereferenced.
QSqlDatabase settingsConnection()
{
    return DM ? DM->FConnbase() : QSqlDatabase();
}

// What a settings database of this program holds, from the schema script beside it; invalid when the
// script cannot be read.
ReferenceSchema programSchema()
{
    QString script;
    return ReferenceSchema(ReadSchemaScript(&script) ? script : QString());
}

// Replaces the whole settings database by the given one, in one transaction.
bool replaceSettingsBy(const QSqlDatabase &source)
{
    QSqlDatabase settings = settingsConnection();
    return CopyDatabaseInto(settings, source);
}

QString safetyCopyPath()
{
    return ProgramFolder() + SettingsDbTasks::SafetyCopyName;
}

// Marks a task as running for its whole length, also on an early return.
struct RunningMark
{
    // The destructor clears the flag whatever it was before, so two marks must not be nested on
    // one flag: the inner one would end the running state too early.
    explicit RunningMark(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunningMark() { m_flag = false; }
    bool &m_flag;
};
} // namespace

void SettingsDbTasks::setTitle(const QString &text) const
{
    if (title)
        title(text);
}

void SettingsDbTasks::setStatus(const QString &text) const
{
    if (status)
        status(text);
}

void SettingsDbTasks::showStatusPanel(bool shown) const
{
    if (statusPanel)
        statusPanel(shown);
}

// The in-memory settings are reloaded before the console is set up again, so it does not start
// from values the database no longer holds. The box comes last, with the new state already in
// place.
void SettingsDbTasks::finishSuccessfully(const QString &message)
{
    LoadBaseSettings();
    consoleService().CT_work_init();
    consoleService().init_work(true);
    tell(message);
}

// True means refused, so callers stop on it. They test for an empty path first, which therefore
// ends a task without a box.
bool SettingsDbTasks::refuseProgramFile(const QString &path)
{
    if (!IsProgramOwnFile(path))
        return false;
    prompts().warning(LiveDatabaseRefused, Caption);
    return true;
}

bool SettingsDbTasks::writeSafetyCopy()
{
    if (BackupDatabaseTo(settingsConnection(), safetyCopyPath()))
        return true;
    tell(QStringLiteral("备份数据库失败！"));
    return false;
}

bool SettingsDbTasks::restoreSafetyCopy()
{
    const PickedDatabase copy(safetyCopyPath());
    // The open test has to come first: it keeps an unopened copy from being used to replace the
    // live settings.
    return copy.isOpen() && replaceSettingsBy(copy.database());
}

bool SettingsDbTasks::backup(const QString &target)
{
    if (target.isEmpty() || refuseProgramFile(target))
        return false;
    RunningMark running(m_running);
    if (!BackupDatabaseTo(settingsConnection(), target)) {
        tell(QStringLiteral("备份数据库失败！"));
        return false;
    }
    finishSuccessfully(QStringLiteral("备份完成！"));
    return true;
}

bool SettingsDbTasks::restore(const QString &source)
{
    if (source.isEmpty() || refuseProgramFile(source))
        return false;
    RunningMark running(m_running);
    QString version;
    {
        // This scope ends the life of the picked connection before RebuiltSettings takes the same
        // path again.
        const PickedDatabase picked(source);
        if (QFileInfo(source).size() < SmallestDatabase || !picked.isOpen() || !picked.passesQuickCheck()) {
            tell(QStringLiteral("文件类型错误，请选择正确的备份文件！"));
            return false;
        }
        {
            // The query has its own scope so that it is gone before the picked connection goes; Qt
            // expects no active query on a connection being removed.
            QSqlQuery query(picked.database());
            if (!query.exec(QStringLiteral("select * from base limit 1"))) {
                tell(QStringLiteral("所选文件不是备份文件，请重新选择！"));
                return false;
            }
            if (query.next())
                version = query.record().value(QStringLiteral("softver")).toString();
        }
        // Tested for equality, not order: a newer file is turned away like an older one, because
        // restore takes the rows as they are, without an upgrade step.
        if (version != QLatin1String(SettingsSchemaVersion)) {
            tell(QStringLiteral("备份文件版本与软件不符，请使用导入配置功能升级数据！"));
            return false;
        }
        // A restore replaces every table: a file that lacks one (or a column of one) would wipe it.
        const ReferenceSchema schema = programSchema();
        // A failure here lies in the program's own schema script, not in the picked file, hence
        // the different box.
        if (!schema.isValid()) {
            tell(QStringLiteral("恢复配置数据失败！"));
            return false;
        }
        if (!schema.isHeldBy(picked.database())) {
            tell(QStringLiteral("文件类型错误，请选择正确的备份文件！"));
            return false;
        }
    }
    // Only the rows come in, into tables made afresh: the file's own schema never goes live.
    const RebuiltSettings rebuilt(source, RebuiltSettings::Rows::AsTheyAre);
    if (!rebuilt.isReady()) {
        tell(QStringLiteral("文件类型错误，请选择正确的备份文件！"));
        return false;
    }
    // Up to this call the live database is untouched, so each earlier return leaves the settings
    // as they were.
    if (!replaceSettingsBy(rebuilt.database())) {
        tell(QStringLiteral("恢复配置数据失败！"));
        return false;
    }
    finishSuccessfully(QStringLiteral("恢复完成！"));
    return true;
}

bool SettingsDbTasks::importov3(const QString &source)
{
    if (source.isEmpty() || refuseProgramFile(source))
        return false;
    RunningMark running(m_running);
    showStatusPanel(true);
    // Brings the import buttons back on each way out. It is declared after the running mark and so
    // destroyed before it: the panel changes back while isRunning() is still true.
    struct PanelBack
    {
        const SettingsDbTasks &tasks;
        ~PanelBack() { tasks.showStatusPanel(false); }
    } panelBack{*this};
    setTitle(QStringLiteral("导入Orvinta 3 配置数据"));
    setStatus(QStringLiteral("正在备份数据库"));
    if (!writeSafetyCopy())
        return false;

    {
        const PickedDatabase picked(source);
        if (!picked.isOpen() || !picked.passesQuickCheck()) {
            tell(QStringLiteral("所选文件类型错误！"));
            return false;
        }
    }
    setStatus(QStringLiteral("正在导入"));
    // The file's rows come into tables made afresh and upgraded on the way; only then do they replace the
    // settings, in one transaction.
    const RebuiltSettings rebuilt(source, RebuiltSettings::Rows::Upgraded);
    if (!rebuilt.isReady()) {
        WaitPumping(PauseBeforeRestoreMs);
        // The rebuild's own error text is preferred; the fixed text is used when it gave none.
        setStatus(rebuilt.error().isEmpty() ? QStringLiteral("导入失败，正在恢复数据库") : rebuilt.error());
        tell(QStringLiteral("导入失败"));
        return false;
    }
    if (!replaceSettingsBy(rebuilt.database())) {
        tell(QStringLiteral("文件复制失败！"));
        return false;
    }
    setStatus(QStringLiteral("导入完成。"));
    finishSuccessfully(QStringLiteral("导入完成！"));
    return true;
}

bool SettingsDbTasks::importov2(const QString &source)
{
    if (source.isEmpty() || refuseProgramFile(source))
        return false;
    RunningMark running(m_running);
    const std::unique_ptr<LegacySource> legacy = OpenLegacySource(source);
    if (!legacy) {
        tell(QStringLiteral("无法打开数据库文件！"));
        return false;
    }
    bool readable = false;
    const QString version = LegacyImport::legacyVersion(*legacy, &readable);
    // Two cases end here: a version that could not be read, and a readable file that names none.
    if (!readable || version.isEmpty()) {
        tell(QStringLiteral("无效的数据库文件！"));
        return false;
    }
    // Version 2.6 itself passes; 2.5 is refused.
    if (CompareVersion(version, QStringLiteral("2.6")) < 0) {
        tell(QStringLiteral("OV2数据库版本过低，请先升级到OV2最新版！"));
        return false;
    }

    showStatusPanel(true);
    struct PanelBack
    {
        const SettingsDbTasks &tasks;
        ~PanelBack() { tasks.showStatusPanel(false); }
    } panelBack{*this};
    setTitle(QStringLiteral("导入Orvinta v") + version + QStringLiteral("配置数据"));
    setStatus(QStringLiteral("正在备份数据库"));
    if (!writeSafetyCopy())
        return false;

    QSqlDatabase settings = settingsConnection();
    LegacyImport import(*legacy, settings);
    import.status = [this](const QString &text) { setStatus(text);
};
// Only RollbackFailed puts the safety copy back; the other failures return without touching the
// settings again from here.
switch (import.run()) {
case LegacyImport::Result::Imported:
    setStatus(QStringLiteral("导入完成。"));
    finishSuccessfully(QStringLiteral("导入完成！"));
    return true;
case LegacyImport::Result::BaseUnreadable:
    tell(QStringLiteral("无效的OV2数据库文件！"));
    return false;
case LegacyImport::Result::BaseFailed:
    tell(QStringLiteral("配置导入失败，请检查数据库文件！"));
    return false;
case LegacyImport::Result::TableFailed:
    WaitPumping(PauseBeforeRestoreMs);
    setStatus(QStringLiteral("导入失败，正在恢复数据库"));
    tell(QStringLiteral("导入失败"));
    return false;
case LegacyImport::Result::RollbackFailed:
    WaitPumping(PauseBeforeRestoreMs);
    setStatus(QStringLiteral("导入失败，正在恢复数据库"));
    // restoreSafetyCopy runs while the argument is worked out, so the box already reports its
    // result. If that failed too, the text tells the user how to copy the file back by hand.
    tell(
        restoreSafetyCopy()
            ? QStringLiteral("导入失败")
            : QStringLiteral("导入失败，数据库自动恢复异常，请关闭软件后复制ov.sdb.imbak文件为ov.sdb文件！"));
    return false;
}
return false;
}
