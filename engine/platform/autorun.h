#pragma once

#include <QString>

// Starting the program with the desktop session: an XDG autostart entry in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart without the variable), one file per program, named after a hash of the program's
// path, so that two program folders of one user keep an entry each.
struct AutorunEntry
{
    QString programPath{}; // the executable's full path; the entry runs it without arguments
    QString title{};       // the entry's name as the session's settings show it
};

// The folder autostart entries live in.
QString AutostartFolder();
// The entry's file for a program path (AutostartFolder() + "/orvinta-<hash>.desktop").
QString AutostartFile(const QString &programPath);

// The Exec value that runs the program alone: its path in double quotes, with "\"", "`", "$" and "\\"
// escaped inside the quotes, the string escapes of a desktop entry applied on top, and "%" written "%%".
QString DesktopExecValue(const QString &programPath);

// Writes the entry (enabled) or removes it. The file is replaced in one step, never left half written.
// False when the entry could not be written or removed; removing an entry that is not there succeeds.
bool SetAutorun(const AutorunEntry &entry, bool enabled);
