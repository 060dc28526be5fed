/*
 * Reads the restart limits from the INI file and applies the basic settings to the running
 * program. readIniValues and apply both find the file through iniPath. apply changes the options
 * in memory, then writes the same values to the file, and ends with the autostart entry, whose
 * result is the only one it returns.
 */
#include "windows/admin/basesettings.h"

#include "engine/data/settings.h"
#include "engine/platform/autorun.h"
#include "engine/platform/inifile.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "run/consoleservice.h"

namespace {
QString iniPath()
{
    // A path set in DataConfig wins over the program folder. It is looked up on each call, so a
    // changed path counts from the next read or write.
    return DataConfig.inipathname.isEmpty() ? ProgramFolder() + QStringLiteral("Orvinta.ini")
                                            : DataConfig.inipathname;
}
} // namespace

namespace BaseSettingsForm {

const QList<UserAgentPreset> &UserAgentPresets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<UserAgentPreset> presets = {
        {QStringLiteral("Chrome"),
         QStringLiteral("Mozilla/5.0 (Windows NT 5.2) AppleWebKit/534.30 (KHTML, like Gecko) "
                        "Chrome/12.0.742.122 Safari/534.30")},
        {QStringLiteral("Firefox"),
         QStringLiteral("Mozilla/5.0 (Windows NT 5.1; rv:5.0) Gecko/20100101 Firefox/5.0")},
        {QStringLiteral("Opera"),
         QStringLiteral("Opera/9.80 (Windows NT 5.1; U; zh-cn) Presto/2.9.168 Version/11.50")},
        {QStringLiteral("Android"),
         QStringLiteral(
             "Mozilla/5.0 (Linux; Android 4.1.1; Nexus 7 Build/JRO03S) AppleWebKit/535.19 (KHTML, like "
             "Gecko) Chrome/18.0.1025.166 Safari/535.19")},
        {QStringLiteral("IPhone"),
         QStringLiteral(
             "Mozilla/5.0 (iPhone; CPU iPhone OS 6_0 like Mac OS X) AppleWebKit/536.26 (KHTML, like Gecko) "
             "Version/6.0 Mobile/10A403 Safari/8536.25")},
        {QStringLiteral("WP"),
         QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows Phone OS 7.5; Trident/5.0; "
                        "IEMobile/9.0; NOKIA; Lumia 920)")},
        {QStringLiteral("IPad"), QStringLiteral("Mozilla/5.0 (iPad; U; CPU OS 4_3_3 like Mac OS X; zh-cn) "
                                                "AppleWebKit/533.17.9 (KHTML, like Gecko) Mobile/8J2 ")},
    };
    return presets;
}

IniValues readIniValues()
{
    const IniFile ini(iniPath());
    return {ini.readInteger(OvIni::Base, OvIni::BaseAccErr, 0),
            ini.readInteger(OvIni::Base, OvIni::BaseReboot, 0)};
}

bool apply(const Applied &values)
{
    IniOptions &options = iniOptions();
    // Stored before applyDataFont is called, as that call is given no font name.
    options.DataFontName = values.dataFont;
    consoleService().applyDataFont();
    options.RestartAfterErrors = values.accerr;
    options.RestartAfterHours = values.reboot;
    IniFile ini(iniPath());
    ini.writeInteger(OvIni::Base, OvIni::BaseAccErr, values.accerr);
    ini.writeInteger(OvIni::Base, OvIni::BaseReboot, values.reboot);
    ini.writeString(OvIni::Base, OvIni::BaseDataFont, values.dataFont);
    // Whether the program starts at login is taken from the global BaseSettings, not from values,
    // so the settings must be reloaded before apply is called.
    return SetAutorun({.programPath = values.programPath, .title = QStringLiteral("Orvinta")},
                      BaseSettings.isloginrun);
}

} // namespace BaseSettingsForm
