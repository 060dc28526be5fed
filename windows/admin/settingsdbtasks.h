#pragma once

#include <QString>

#include <functional>

// What the settings-database window ("配置管理") does, without the window: backing up ov.sdb, restoring a
// backup, importing another settings database of this generation and importing the previous generation's
// settings. Every copy goes through SQLite's backup call on the open settings connection; a file the user
// picks is opened read only and never written. Boxes go through Prompts; the status panel through the
// callbacks below. "Finished" means: the settings reloaded, the console's plan tree refilled and checked
// again, then the step's box.
class SettingsDbTasks
{
public:
    // The status panel of an import: shown (true) in place of the import buttons, or gone again (false).
    std::function<void(bool shown)> statusPanel;
    std::function<void(const QString &text)> title;
    std::function<void(const QString &text)> status;

    static inline const QString LiveDatabaseRefused = QStringLiteral("不能选择正在使用的配置数据库");
    static inline const QString SafetyCopyName = QStringLiteral("ov.sdb.imbak");
    static inline const QString BackupName = QStringLiteral("ovbakup.sdb");

    // Each returns true when it finished successfully.
    bool backup(const QString &target);
    bool restore(const QString &source);
    bool importov3(const QString &source);
    bool importov2(const QString &source);

    // An import or a copy is running: the window must not go away meanwhile.
    bool isRunning() const { return m_running; }

private:
    void finishSuccessfully(const QString &message);
    // Every file the program keeps in its folder is refused as a target and as a source, with the box.
    bool refuseProgramFile(const QString &path);
    bool writeSafetyCopy();
    // Copies ov.sdb.imbak back into the settings database; false when that failed too.
    bool restoreSafetyCopy();
    void setTitle(const QString &text) const;
    void setStatus(const QString &text) const;
    void showStatusPanel(bool shown) const;

    bool m_running = false;
};
