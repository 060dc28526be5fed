#pragma once

#include "run/consoleservice.h"
#include "support/installers.h"

#include <QStringList>

// The console as the editor windows see it: every call of the pending-row grid recorded in order ("close",
// "reopen", "reload " + the plan id); installed as the console service for its lifetime.
class RecordingConsole : public ConsoleService
{
public:
    RecordingConsole() : m_installed(services().consoleService, this) {}

    void closePendingRows() override { calls << QStringLiteral("close"); }
    void reopenPendingRows() override { calls << QStringLiteral("reopen"); }
    bool reloadPendingRows(const QString &planId) override
    {
        calls << QStringLiteral("reload ") + planId;
        return true;
    }
    void CT_work_init() override {}
    void init_work(bool) override {}
    QString recplansel() const override { return QString(); }
    void refillPlanTree() override {}
    void applyDataFont() override {}

    QStringList calls;

private:
    Installed<ConsoleService *> m_installed;
};
