#pragma once

#include <QList>
#include <QString>

// What the basic settings window ("基本设置") does besides editing the base row: the user-agent presets,
// the three values it keeps in Orvinta.ini [base], applying the settings to the running program, and the
// start with the desktop session.
namespace BaseSettingsForm {

struct UserAgentPreset
{
    QString button; // the button's caption and object name suffix
    QString text;
};
// Chrome, Firefox, Opera, Android, IPhone, WP, IPad, in the window's order.
const QList<UserAgentPreset> &UserAgentPresets();

// The proxy address, port, user and password mean something only with a proxy chosen.
inline bool proxyFieldsEnabled(int isproxy)
{
    return isproxy > 0;
}

// Orvinta.ini [base] accerr, reboot (0 when missing or unreadable) and datafont.
struct IniValues
{
    int accerr = 0;
    int reboot = 0;
};
IniValues readIniValues();

struct Applied
{
    QString dataFont;
    int accerr = 0;
    int reboot = 0;
    QString programPath; // the executable the autostart entry runs
};
// "确定" after the row was saved and the settings reloaded: the data font, the restart limits and the
// INI values of the running program, then the autostart entry as the reloaded isloginrun says. INI
// failures are ignored; false when the autostart entry could not be written or removed (the caller tells
// the user; everything else is applied all the same).
bool apply(const Applied &values);

// The message of a failed autostart change.
inline const QString AutorunFailed =
    QStringLiteral("当前设置需要管理员权限才能应用，请以管理员身份重新运行本程序");
} // namespace BaseSettingsForm
