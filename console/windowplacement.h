#pragma once

class IniFile;

// The main window's place remembered in [show] of Orvinta.ini. Top and left apply from 0, width and height
// above 0; without a height the window stays centred on the screen.
struct WindowPlacement
{
    int top = -1;
    int left = -1;
    int width = 0;
    int height = 0;
};
WindowPlacement readPlacement(const IniFile &ini);
bool writePlacement(IniFile &ini, const WindowPlacement &placement);
