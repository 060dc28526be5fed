#pragma once

#include "windows/admin/settingsdbtasks.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

// The settings database window ("配置管理"): backup and restore ("backup"), or the imports of another
// settings database of this generation and of the previous generation's settings ("import"). The window
// shows and forwards; SettingsDbTasks does the work.
class Tfrm_manadb : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_manadb(QWidget *parent = nullptr);
    ~Tfrm_manadb() override;

    // Creates the window into its one global reference in the mode ("import" or "backup"), centred on the
    // main window, shows it modally and frees it when it closes.
    static void showWindow(QWidget *mainWindow, const QString &mode);

    void init(const QString &Atype);

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *panelButton(QWidget *panel, const char *name, const QString &caption, const QString &hint);
    void backupClicked();
    void restoreClicked();
    void importClicked(bool previousGeneration);
    void setBusy(bool busy);

    SettingsDbTasks m_tasks;
    QWidget *pan_backup = nullptr;
    QWidget *pan_import = nullptr;
    QWidget *Pan_status = nullptr;
    QLabel *l_title = nullptr;
    QLabel *l_status = nullptr;
    QPushButton *btn_close = nullptr;
};
