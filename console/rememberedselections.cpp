/*
 * Copies five fields of the shared BaseSettings into table base with one update, so they must hold
 * the current selections before the call.
 */
#include "console/rememberedselections.h"

#include "engine/data/settings.h"

#include <QSqlQuery>

void saveRememberedSelections(QSqlDatabase baseDb)
{
    QSqlQuery update(baseDb);
    // Without a where clause the update reaches every row of base.
    update.prepare(
        QStringLiteral("update base set reccj=:reccj,recmg=:recmg,recpost=:recpost,recplan=:recplan,"
                       "recplansel=:recplansel"));
    update.bindValue(QStringLiteral(":reccj"), BaseSettings.reccj);
    update.bindValue(QStringLiteral(":recmg"), BaseSettings.recmg);
    update.bindValue(QStringLiteral(":recpost"), BaseSettings.recpost);
    update.bindValue(QStringLiteral(":recplan"), BaseSettings.recplan);
    update.bindValue(QStringLiteral(":recplansel"), BaseSettings.recplansel);
    update.exec();
}
