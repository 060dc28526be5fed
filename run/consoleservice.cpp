/*
 * Gives callers the console installed in the services, or one that does nothing while none is
 * installed.
 */
#include "run/consoleservice.h"

#include "engine/data/settings.h"
#include "engine/platform/services.h"

namespace {

class NoConsole final : public ConsoleService
{
public:
    void closePendingRows() override {}
    void reopenPendingRows() override {}
    bool reloadPendingRows(const QString &) override { return true; }
    void CT_work_init() override {}
    void init_work(bool) override {}
    // Without a main window nothing was checked or unchecked: the remembered selection stays.
    QString recplansel() const override { return BaseSettings.recplansel; }
    void refillPlanTree() override {}
    void applyDataFont() override {}
};

} // namespace

ConsoleService &consoleService()
{
    static NoConsole none;
    // Read on every call, so a main window installed later counts from the next call; a reference
    // kept from before would miss it.
    ConsoleService *installed = services().consoleService;
    return installed ? *installed : none;
}
