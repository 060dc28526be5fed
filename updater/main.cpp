// ovrs, the updater: restarts the main program, or fetches the update list and installs what it lists.
#include "engine/net/extraca.h"
#include "engine/platform/services.h"
#include "engine/platform/versionmarker.h"
#include "updater/frm_update.h"
#include "updater/messageboxprompts.h"
#include "updater/updatermain.h"
#include "version.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

OV_VERSION_MARKER(OvUpdaterVersion)

int main(int argc, char *argv[])
{
    // The items as they came, before Qt takes any option it knows out of argv.
    QStringList items;
    for (int i = 0; i < argc; ++i)
        items.append(QString::fromLocal8Bit(argv[i]));
    const std::optional<ovrs::UpdaterContext> asked = ovrs::ReadCommandLine(items, nullptr);
    // Only the window needs a display: a restart and an automatic update run without one.
    const bool windowed =
        asked && (asked->UpdaterMode == ovrs::ModeInteractive || asked->UpdaterMode == ovrs::ModeStandalone);
    std::unique_ptr<QCoreApplication> application;
    if (windowed)
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);

    TrustExtraCaFromEnvironment();
    services().idle = [] { QCoreApplication::processEvents(); };
    MessageBoxPrompts boxes;
    if (windowed)
        services().prompts = &boxes;

    const ovrs::UpdaterUi ui{.runWindow = [](ovrs::UpdaterContext &context) {
        Tfrm_update window(context);
        window.show();
        window.startCheck();
        return window.isVisible() ? QApplication::exec() : 0;
    }};
    const int code = ovrs::UpdaterMain(items, ui);
    services() = {};
    return code;
}
