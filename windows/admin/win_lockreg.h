#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The lock settings ("锁定设置"): the configuration lock's password set, replaced or removed (both fields
// empty). While the lock is on, the window offers no change: the current password must be entered at a
// guarded menu item first. LockRegistration does the checking and storing.
class Tfrm_lockreg : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_lockreg(QWidget *parent = nullptr);

    // Creates the window into its one global reference, centred on the main window, shows it modally and
    // frees it when it closes.
    static void showLockSettings(QWidget *mainWindow);

    void btn_regClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPasswordPanel();
    void buildLockedPanel();

    QLineEdit *Epwd1 = nullptr;
    QLineEdit *Epwd2 = nullptr;
    QPushButton *btn_reg = nullptr;
    QPushButton *btn_close = nullptr;
};
