// The tray icon while an editor is open over the main window: minimised by the window manager, the editor
// comes back with the main window from the tray, and the icon takes clicks beside the modal editor.
#include "console/frm_work.h"
#include "engine/data/settings.h"
#include "engine/platform/runstate.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "support/workwindow.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TrayWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("update base set lockpwd=''")));
        BaseSettings.lockpwd.clear();
        DataConfig.islock = false;
    }

    static QAction *action(TFrm_work &w, const char *name)
    {
        return w.findChild<QAction *>(QString::fromLatin1(name));
    }
    // The tray menu as it opens: which of its items can be used now.
    static QStringList usableTrayItems(TFrm_work &w)
    {
        QMenu *menu = w.findChild<QSystemTrayIcon *>(QStringLiteral("tray"))->contextMenu();
        emit menu->aboutToShow();
        QStringList usable;
        for (const QAction *item : menu->actions()) {
            if (item->isEnabled())
                usable.append(item->objectName());
        }
        return usable;
    }

    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
};

} // namespace

TEST_F(TrayWindowsTest, TheTrayBringsBackAMinimisedEditorOverTheMainWindow)
{
    WorkWindow window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    auto *tray = window->findChild<QSystemTrayIcon *>(QStringLiteral("tray"));
    ASSERT_TRUE(tray);
    // Where the desktop has a tray, Qt shows the icon in a window of its own by this name. No tray runs here,
    // so a button of that name stands in for it; on X, Qt maps a window of that name only once a tray has
    // embedded it, so there the stand-in is left out.
    std::unique_ptr<QPushButton> icon;
    int iconClicks = 0;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        icon = std::make_unique<QPushButton>();
        icon->setObjectName(QStringLiteral("QSystemTrayIconSys"));
        icon->setGeometry(0, 0, 24, 24);
        icon->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(icon.get()));
        QObject::connect(icon.get(), &QPushButton::clicked, [&] { ++iconClicks; });
    }

    ModalAnswer editor([&](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("TFrm_pz_cj"));
        EXPECT_EQ(usableTrayItems(*window), QStringList{QStringLiteral("ballshow")})
            << "beside an open editor the tray only brings the windows back";

        // The click on the icon, as the window system delivers it (refused to a window a modal one blocks).
        if (icon) {
            QTest::mouseClick(icon->windowHandle(), Qt::LeftButton, {}, icon->rect().center());
            EXPECT_EQ(iconClicks, 1) << "the tray icon takes a click beside the modal editor";
        }

        // The window manager minimises the editor and the main window it belongs to; a click on the tray
        // icon, then the menu's "显示主窗口", bring both back, the editor on top with the keyboard.
        const std::function<void()> bringBack[] = {
            [&] { emit tray->activated(QSystemTrayIcon::Trigger); },
            [&] { action(*window, "ballshow")->trigger(); },
        };
        for (const auto &trayClick : bringBack) {
            dialog->showMinimized();
            window->showMinimized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isMinimized(); }));
            trayClick();
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(window->isMinimized());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(dialog->isMinimized());
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); }));
            EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        }
        dialog->close();
    });
    action(*window, "N1")->trigger();
    EXPECT_TRUE(editor.answered());
    EXPECT_EQ(usableTrayItems(*window), (QStringList{QStringLiteral("ballshow"), QStringLiteral("ballrun"),
                                                     QStringLiteral("ballexit")}));
}
