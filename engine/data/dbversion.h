#pragma once

#include "engine/text/version.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Reads the settings database's version (and base.productver into ProductVersion) and upgrades the database
// when it is older than this program's schema. Called once at start-up.
bool CheckDbVersion();

// Moves the six settings tables aside, creates the current schema from ovmain.sql of the program folder and
// copies the kept columns back, drops the moved tables and seals passwords stored in the clear, all in one
// transaction: on any failure the database is exactly as before and error holds the reason.
bool UpgradeDatabase(QSqlDatabase &db, QString *error = nullptr);
// Drops tables an upgrade moved aside ("_" + table + "_old") that an earlier version left behind.
void DropLeftoverUpgradeTables(QSqlDatabase &db);

// The schema script ovmain.sql of the program folder; false with the reason when it cannot be read.
bool ReadSchemaScript(QString *script, QString *error = nullptr);

// The INSERT that copies the columns the old table (moved aside as "_" + table + "_old") shares with the new
// table back into it.
QString BuildCopyBackSql(const QString &table, const QSqlDatabase &db);

// The tables the upgrade moves, in order.
QStringList SettingsTables();
