#pragma once

#include "engine/platform/filechooser.h"

// File and folder dialogs as Qt's dialogs over the window the user works in (the active modal window, else
// the active window). On a platform without a screen (offscreen, minimal) every dialog counts as cancelled,
// as nobody could answer it.
class QtFileChooser : public FileChooser
{
public:
    std::optional<QString> openFile(const Request &request) override;
    std::optional<QString> saveFile(const Request &request) override;
    std::optional<QString> chooseFolder(const Request &request) override;
};
