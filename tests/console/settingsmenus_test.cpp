// The system menu's settings windows opened from the main window wired as the program wires it: the lock
// prompt in front of them, the lock settings while locked and after, and a look at each window.
#include "app/wiring.h"
#include "console/frm_work.h"
#include "engine/data/lockpassword.h"
#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "engine/platform/inifile.h"
#include "engine/platform/runstate.h"
#include "engine/text/encoding.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/workwindow.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class SettingsMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(keys.isValid());
        SecretStore::setKeyFolder(keys.path());
        ASSERT_TRUE(
            IniFile(folder.iniFile())
                .writeString(OvIni::Base, OvIni::BaseDataFont, QStringLiteral("WenQuanYi Micro Hei")));
        wireProgramServices(prompts);
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SecretStore::setKeyFolder(QString());
    }

    // Triggers the menu item; answer handles the window that opens (and any question in front of it).
    void openMenu(const char *item, const ModalAnswer::Callback &answer)
    {
        ModalAnswer modal(answer);
        (*window)->findChild<QAction *>(QString::fromLatin1(item))->trigger();
    }
    static void screenshot(QWidget *shown, const QString &name)
    {
        QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
        shown->grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/") + name + u'-' +
                           QGuiApplication::platformName() + QStringLiteral(".png"));
    }
    QString storedLock() const
    {
        return folder.value(folder.baseDb(), QStringLiteral("select lockpwd from base")).toString();
    }

    RunStateGuard runState;
    ServicesGuard services;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    QTemporaryDir keys;
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE()};
    Installed<TRdataconfig> config{DataConfig, TRdataconfig()};
    RecordingPrompts prompts;
    std::optional<WorkWindow> window;
};
} // namespace

TEST_F(SettingsMenusTest, TheLockGuardsTheWindowsUntilItsPasswordIsRemoved)
{
    // A lock value of the older form: the right password lifts the lock and renews the stored form.
    ASSERT_TRUE(folder.exec(
        folder.baseDb(),
        QStringLiteral("update base set lockpwd='%1'").arg(Base64EncodeUtf8(QStringLiteral("Open1")))));
    window.emplace();
    ASSERT_TRUE(DataConfig.islock);

    openMenu("N34", [&](QWidget *lockSettings) {
        EXPECT_EQ(lockSettings->objectName(), QStringLiteral("Tfrm_lockreg"));
        EXPECT_EQ(lockSettings->findChild<QLineEdit *>(QStringLiteral("Epwd1")), nullptr)
            << "no change while locked";
        screenshot(lockSettings, QStringLiteral("lockreg-locked"));
        clickChild(lockSettings, "btn_close");
    });

    // The window behind the question opens once the question has gone: its answer is armed then.
    std::optional<ModalAnswer> settingsWindow;
    openMenu("N12", [&](QWidget *question) {
        EXPECT_EQ(question->objectName(), QStringLiteral("TInputDlg"));
        typeText(child<QLineEdit>(question, "msg"), QStringLiteral("Open1"));
        clickChild(question, "Btn_ok");
        settingsWindow.emplace([&](QWidget *base) {
            EXPECT_EQ(base->objectName(), QStringLiteral("Tfrm_base"));
            for (int tab = 0; tab < 3; ++tab) {
                child<QTabWidget>(base, "PageControl1")->setCurrentIndex(tab);
                QCoreApplication::processEvents();
                screenshot(base, QStringLiteral("pz_base-%1").arg(tab));
            }
            clickChild(base, "Btn_cancel");
        });
    });
    ASSERT_TRUE(settingsWindow && settingsWindow->answered());
    settingsWindow.reset();
    EXPECT_FALSE(DataConfig.islock);
    EXPECT_TRUE(storedLock().startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(LockPasswordMatches(QStringLiteral("Open1"), storedLock()));

    // Both fields empty remove the password for good.
    openMenu("N34", [&](QWidget *lockSettings) {
        screenshot(lockSettings, QStringLiteral("lockreg"));
        clickChild(lockSettings, "btn_reg");
    });
    EXPECT_EQ(storedLock(), QString());
    EXPECT_EQ(BaseSettings.lockpwd, QString());

    // "锁定" without a password opens the lock settings; set none there and the lock stays off.
    openMenu("N35", [&](QWidget *lockSettings) {
        EXPECT_EQ(lockSettings->objectName(), QStringLiteral("Tfrm_lockreg"));
        clickChild(lockSettings, "btn_close");
    });
    EXPECT_FALSE(DataConfig.islock);
    EXPECT_TRUE(prompts.boxes.isEmpty());

    // The windows open without a question now.
    for (const char *item : {"N12", "N18", "N19"}) {
        openMenu(item, [&](QWidget *opened) {
            EXPECT_NE(opened->objectName(), QStringLiteral("TInputDlg")) << item;
            if (opened->objectName() == u"Tfrm_manadb")
                screenshot(opened, QStringLiteral("manadb-") + QString::fromLatin1(item));
            opened->close();
        });
    }
    EXPECT_FALSE(::runState().ConfigWindowOpen);
}

TEST_F(SettingsMenusTest, ThePublishingAndIntermediateRuleEditorsOpenFromTheirItems)
{
    ASSERT_TRUE(folder.exec(folder.baseDb(),
                            QStringLiteral("insert into glist(g_id,g_name,g_type) values(1,'发布组','post'),"
                                           "(2,'中间组','key');"
                                           "insert into rule_post(id,name,g_id) values(7,'发布规则',1);"
                                           "insert into rule_key(id,name,g_id) values(8,'中间规则',2);")));
    window.emplace();
    const struct
    {
        const char *item;
        const char *windowName;
        const char *caption;
    } editors[] = {{"N3", "TFrm_pz_post", "发布配置"}, {"N2", "TFrm_pz_mg", "中间配置"}};
    for (const auto &editor : editors) {
        openMenu(editor.item, [&](QWidget *opened) {
            EXPECT_EQ(opened->objectName(), QString::fromLatin1(editor.windowName));
            EXPECT_EQ(opened->windowTitle(), QString::fromUtf8(editor.caption));
            EXPECT_TRUE(::runState().ConfigWindowOpen);
            screenshot(opened, QString::fromLatin1(editor.windowName));
            clickChild(opened, "Btn_cancel");
        });
    }
    // The rule each showed is remembered for the next opening.
    EXPECT_EQ(BaseSettings.recpost, 7);
    EXPECT_EQ(BaseSettings.recmg, 8);
    EXPECT_EQ(folder.value(folder.baseDb(), QStringLiteral("select recpost from base")).toInt(), 7);
    EXPECT_FALSE(::runState().ConfigWindowOpen);
}
