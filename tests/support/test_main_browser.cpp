// The main of the login browser's test programs: the gui main's offscreen QApplication, set up for Qt
// WebEngine first as the program sets itself up, and the browser profile freed before the application
// object goes.
#include "support/testenvironment.h"
#include "windows/browser/loginbrowser.h"
#include "windows/browser/loginprofile.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The pages of the tests need no GPU; without one Chromium starts faster and quieter under Xvfb.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    prepareTestEnvironment();
    LoginProfile::prepareProcess();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    UninstallLoginBrowser();
    return result;
}
