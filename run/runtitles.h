#pragma once

#include "run/runhost.h"

#include <QString>

// The program's titles. Without a plan in work the caption is "Orvinta3 v3.3.5"; the list round puts the
// plan's name in front.
QString productTitle();       // "Orvinta3"
QString productVersionText(); // "v3.3.5"
QString windowCaption();      // "Orvinta3 v3.3.5"

// The tray's texts at start: the caption and the program's file name as the hint, the version in a short
// balloon.
TrayTexts startTrayTexts(const QString &programFileName);

// The running program's file name, without its folder.
QString programFileName();

// What a list round shows of its plan: the plan's name before the application title and the caption, and
// in the tray's hint and (not shown) balloon.
struct PlanTitles
{
    QString applicationTitle;
    QString windowCaption;
    TrayTexts tray;
};
PlanTitles planTitles(const QString &planName, const QString &programFileName);
