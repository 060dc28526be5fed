#include "app/programstart.h"
#include "engine/platform/versionmarker.h"
#include "version.h"
#include "windows/browser/loginbrowser.h"
#include "windows/browser/loginprofile.h"

// The program's version in its own file, where the updater and a newer program read it without running it.
OV_VERSION_MARKER(OvProductVersion)

int main(int argc, char *argv[])
{
    return ProgramStart(argc, argv,
                        {.beforeApplication = LoginProfile::prepareProcess,
                         .install = InstallLoginBrowser,
                         .uninstall = UninstallLoginBrowser});
}
