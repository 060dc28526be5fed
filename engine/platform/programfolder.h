#pragma once

#include <QString>
#include <QStringList>

// The program folder: where the executable lies, and with it ov.sdb, data.sdb, ovmain.sql, Orvinta.ini and
// the rest of an installation. Returned with a trailing "/". Tests point it at a temporary folder.
QString ProgramFolder();
void setProgramFolder(const QString &folder); // an empty folder goes back to the executable's folder

// The files the program keeps in its folder (names only): both databases with their journal files, the
// schema script, the INI file, the lock file, the import's safety copy and the programs.
QStringList ProgramOwnFileNames();
// Whether path is, or would create, one of those files of the program folder, compared as files (see
// IsFileOfFolder): such a file is never the target of a copy the user asks for, nor its source.
bool IsProgramOwnFile(const QString &path);

// The size in bytes of the file under the given name, or -1 when there is none.
qint64 GetFileSize64(const QString &fileName);
