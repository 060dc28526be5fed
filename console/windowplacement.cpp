/*
 * Reads and writes the four numbers of the main window's place, using defaults outside the ranges
 * that apply, so a missing key leaves that part unset.
 */
#include "console/windowplacement.h"

#include "engine/platform/inifile.h"

WindowPlacement readPlacement(const IniFile &ini)
{
    WindowPlacement p;
    p.top = ini.readInteger(OvIni::Show, OvIni::ShowTop, -1);
    p.left = ini.readInteger(OvIni::Show, OvIni::ShowLeft, -1);
    p.width = ini.readInteger(OvIni::Show, OvIni::ShowWidth, 0);
    p.height = ini.readInteger(OvIni::Show, OvIni::ShowHeight, 0);
    return p;
}

bool writePlacement(IniFile &ini, const WindowPlacement &p)
{
    // The first failed write skips the rest, so true means all four went through.
    return ini.writeInteger(OvIni::Show, OvIni::ShowTop, p.top) &&
           ini.writeInteger(OvIni::Show, OvIni::ShowLeft, p.left) &&
           ini.writeInteger(OvIni::Show, OvIni::ShowWidth, p.width) &&
           ini.writeInteger(OvIni::Show, OvIni::ShowHeight, p.height);
}
