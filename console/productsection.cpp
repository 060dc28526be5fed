/*
 * Keeps the product section of the INI file and table base on one version number, and reads the
 * two site addresses from that section. Only the side with the lower version is written.
 */
#include "console/productsection.h"

#include "engine/data/settings.h"
#include "engine/platform/inifile.h"
#include "engine/platform/runstate.h"

#include <QSqlQuery>

void syncProductSection(IniFile &ini, QSqlDatabase baseDb, const QString &programFileName)
{
    ini.writeString(OvIni::Product, OvIni::ProductType, OvIni::ProgramWord);
    ini.writeString(OvIni::Product, OvIni::ProductSoftName, programFileName);
    // A missing key reads as 0. With 7 here and 5 in runState(), table base gets 7; with 5 here
    // and 7 there, the INI file does.
    const int iniVersion = ini.readInteger(OvIni::Product, OvIni::ProductVer, 0);
    if (runState().ProductVersion < iniVersion) {
        QSqlQuery update(baseDb);
        update.prepare(QStringLiteral("update base set productver=:ver"));
        update.bindValue(QStringLiteral(":ver"), iniVersion);
        update.exec();
    } else {
        ini.writeInteger(OvIni::Product, OvIni::ProductVer, runState().ProductVersion);
    }
}

QString productSiteAddress()
{
    return IniFile(DataConfig.inipathname)
        .readString(OvIni::Product, OvIni::ProductSite, QString())
        .trimmed();
}

QString updateBaseAddress()
{
    return IniFile(DataConfig.inipathname).readString(OvIni::Product, OvIni::ProductUpdateUrl);
}
