#pragma once

#include <QString>

// What the editor windows ask of the main window. The editors never include the console: they reach the
// main window through this service (the consoleService member of the services, which the program points
// at its main window). Without one every call does nothing and the remembered selection stays as it is.
class ConsoleService
{
public:
    virtual ~ConsoleService() = default;

    // The pending-row query the grid shows. An editor that changes table list closes it while it is open,
    // and reopens it with the same query, or on a plan's rows, when it closes.
    virtual void closePendingRows() = 0;
    virtual void reopenPendingRows() = 0;
    virtual bool reloadPendingRows(const QString &planId) = 0;

    // Refills the plan tree from the settings database; every plan unchecked.
    virtual void CT_work_init() = 0;
    // With rec, checks the plans of the remembered selection (BaseSettings.recplansel).
    virtual void init_work(bool rec) = 0;
    // The checked plans as the remembered selection stores them (",3,7").
    virtual QString recplansel() const = 0;
    // Refills the plan tree after plans changed and checks again what was checked: the remembered
    // selection becomes the checked plans, then CT_work_init and init_work(true).
    virtual void refillPlanTree() = 0;

    // Applies the data font (DataFontName) to the main window and the hints at once.
    virtual void applyDataFont() = 0;
};

// The installed console service; one that does nothing until the program installs its main window.
ConsoleService &consoleService();
