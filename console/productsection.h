#pragma once

#include <QSqlDatabase>
#include <QString>

class IniFile;

// Section [product] of Orvinta.ini: what the updater reads, and the addresses of the product's sites.

// At start: type and softname written; the higher version wins between the INI file and the database.
void syncProductSection(IniFile &ini, QSqlDatabase baseDb, const QString &programFileName);

// The product web site (help items) and the base address of the update server (welcome page): [product]
// site and updateurl. Neither has a built-in default: without one the program contacts no outside host,
// and the welcome page is the local one.
QString productSiteAddress();
QString updateBaseAddress();
