#pragma once

#include <QString>

// The program folder: where the executable lies, and with it ov.sdb, data.sdb, ovmain.sql, Orvinta.ini and
// the rest of an installation. Returned with a trailing "/". Tests point it at a temporary folder.
QString ProgramFolder();
void setProgramFolder(const QString &folder); // an empty folder goes back to the executable's folder

// The size in bytes of the file under the given name, or -1 when there is none.
qint64 GetFileSize64(const QString &fileName);
