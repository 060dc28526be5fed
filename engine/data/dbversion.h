#pragma once

#include "engine/text/version.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Reads the settings database's version (and base.productver into ProductVersion) and upgrades the database
// when it is older than this program's schema. Called once at start-up.
bool CheckDbVersion();

// Moves the six settings tables aside, makes them afresh from ovmain.sql of the program folder and copies the
// kept columns back (MakeSettingsTables), drops the moved tables and seals passwords stored in the clear, all
// in one transaction: on any failure the database is exactly as before and error holds the reason.
bool UpgradeDatabase(QSqlDatabase &db, QString *error = nullptr);
// Drops tables an upgrade moved aside ("_" + table + "_old") that an earlier version left behind.
void DropLeftoverUpgradeTables(QSqlDatabase &db);

// The schema script ovmain.sql of the program folder; false with the reason when it cannot be read.
bool ReadSchemaScript(QString *script, QString *error = nullptr);

// Where MakeSettingsTables takes the rows of the settings tables from.
struct SettingsRows
{
    // The schema that holds them ("main", or the name a file was attached under) and the name of table T
    // there, "%1" standing for T (the upgrade in place moved T aside as "_T_old").
    QString schema = QStringLiteral("main");
    QString table = QStringLiteral("%1");
    // They come from an older version: base.configs starts afresh, passwords stored in the clear are sealed
    // and base.softver becomes this program's.
    bool upgrade = false;
};

// Makes the settings tables in db from ovmain.sql of the program folder and copies in the rows of the source
// tables, for the columns the script defines that the source has; each id counter continues after the
// highest id of the rows (or at the source's own counter, when that is higher and within what ids may
// reach). Nothing of the source's own schema comes along (constraints, defaults, indexes, generated
// columns, table options). False with the reason when a source table is missing or no plain table (a view,
// a virtual table, one with generated columns), a row does not fit the new schema or an id is beyond what
// ids may reach. The caller runs it in a transaction or on a scratch database.
bool MakeSettingsTables(QSqlDatabase &db, const SettingsRows &rows, QString *error = nullptr);

// The INSERT that copies the columns the old table (moved aside as "_" + table + "_old") shares with the new
// table back into it.
QString BuildCopyBackSql(const QString &table, const QSqlDatabase &db);

// The tables the upgrade moves, in order.
QStringList SettingsTables();
