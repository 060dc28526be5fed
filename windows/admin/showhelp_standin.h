#pragma once

// STAND-IN: the help window (gui/frm_help.h, ShowHelp) is being built on another branch. This file declares
// the same routine and shows a plain window meanwhile; it is deleted when that branch is merged.
#include <QString>

class QWidget;

void ShowHelp(const QString &title, const QString &text, QWidget *parentform);
