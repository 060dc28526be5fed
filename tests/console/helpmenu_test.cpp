// The help menu's about box and update check, opened from the main window wired as the program wires it.
#include "app/wiring.h"
#include "console/aboutbox.h"
#include "console/frm_work.h"
#include "engine/data/settings.h"
#include "engine/platform/inifile.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "run/hooks.h"
#include "support/installers.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/workwindow.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The members replace what the program would reach outside the test: opened addresses collect in
// `opened`, questions and log lines go to the recorders, and settings come from the test folder's
// ini file. Each test then works through the menu items or hooks and checks what was collected.
class HelpMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        services().openUrl = [this](const QUrl &url) { opened.append(url); };
        services().wallClock = [] { return QDateTime(QDate(2031, 5, 1), QTime(9, 30)); };
        // The main window reads the data font from Orvinta.ini when it is created.
        ASSERT_TRUE(
            IniFile(folder.iniFile())
                .writeString(OvIni::Base, OvIni::BaseDataFont, QStringLiteral("WenQuanYi Micro Hei")));
    }

    // Writes one key of the [product] section. The assertion ends only this helper when the write
    // fails; the failure is reported, but the calling test carries on.
    void setIni(const QString &key, const QString &value)
    {
        ASSERT_TRUE(IniFile(folder.iniFile()).writeString(OvIni::Product, key, value));
    }

    // Runs `inside` while the about box opened by the menu item is showing, then clicks "确定" unless it
    // has closed already; false when no box came.
    bool withAboutBoxFromTheMenu(WorkWindow &window, const std::function<void(TAboutBox &)> &inside)
    {
        QAction *about = window->findChild<QAction *>(QStringLiteral("NAbout"));
        if (!about || !about->isEnabled())
            return false;
        bool shown = false;
        // Queued before the trigger, because trigger() does not return until the modal box has
        // closed. The box's own event loop runs this callback, so `inside` sees the box open.
        QTimer::singleShot(0, [&] {
            TAboutBox *box = AboutBox;
            // When no box opened, the callback can run after this function has returned, so this
            // test comes before any captured local is touched.
            if (!box)
                return;
            shown = true;
            inside(*box);
            // `AboutBox` is read again instead of using `box`, since `inside` may have closed the
            // box and left nothing to click.
            if (AboutBox)
                QTest::mouseClick(AboutBox->findChild<QPushButton *>(QStringLiteral("OKButton")),
                                  Qt::LeftButton);
        });
        // A box that never closes would hold the test: closed from outside after a long while.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (AboutBox)
                AboutBox->reject();
        });
        guard.start(20000);
        about->trigger();
        return shown;
    }

    // A label that cannot be found gives "<missing>", so a comparison with the expected text fails
    // with a readable reason instead of dereferencing null.
    static QString labelText(QWidget &box, const char *name)
    {
        const QLabel *label = box.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    // Members are destroyed in reverse order of declaration, so the two guards come first in order
    // to outlive the folder and the recorders.
    ServicesGuard servicesGuard;
    RunStateGuard runStateGuard;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    // Has to stay below `folder`, whose ini path it needs while the members are being initialised.
    Installed<QString> ini{DataConfig.inipathname, folder.iniFile()};
    RecordingPrompts prompts;
    RecordingLogSink log;
    QList<QUrl> opened;
};

TEST_F(HelpMenuTest, TheAboutBoxShowsTheProductAndItsLinkOpensTheSite)
{
    setIni(OvIni::ProductSite, QStringLiteral("https://orvinta.example/site"));
    WorkWindow window;
    bool openWhileShown = false;
    ASSERT_TRUE(withAboutBoxFromTheMenu(window, [&](TAboutBox &box) {
        // Copied out while the box is open, because the flag is expected to be false again once
        // the helper returns.
        openWhileShown = runState().ConfigWindowOpen;
        EXPECT_TRUE(box.isModal());
        EXPECT_EQ(box.windowTitle(), QStringLiteral("关于 Orvinta"));
        EXPECT_EQ(box.size(), QSize(332, 197));
        EXPECT_EQ(box.font().family(), QStringLiteral("WenQuanYi Micro Hei"));
        // manhattanLength() adds the horizontal and vertical distances, so 25 across and 15 down
        // gives 40 and passes, while 25 and 16 gives 41 and fails. The slack leaves room for a
        // window frame or a placement that is slightly off.
        const QPoint offCentre = box.frameGeometry().center() - box.screen()->availableGeometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 40);
        EXPECT_EQ(labelText(box, "ProductName"), QStringLiteral("Orvinta3"));
        // The number is written out as well as compared with the constant, so a new product
        // version needs this literal changed too.
        EXPECT_EQ(labelText(box, "Version"), QStringLiteral("3.3.5"));
        EXPECT_EQ(labelText(box, "Version"), QString::fromLatin1(OvProductVersion));
        EXPECT_FALSE(labelText(box, "Comments").isEmpty());
        EXPECT_TRUE(labelText(box, "Copyright").contains(QStringLiteral("2031")));
        QLabel *weburl = box.findChild<QLabel *>(QStringLiteral("weburl"));
        // A failed assertion leaves only the lambda; the helper still clicks the button
        // afterwards, so the box does not stay open.
        ASSERT_NE(weburl, nullptr);
        EXPECT_EQ(weburl->text(), QStringLiteral("https://orvinta.example/site"));
        EXPECT_EQ(weburl->cursor().shape(), Qt::PointingHandCursor);
        QPushButton *ok = box.findChild<QPushButton *>(QStringLiteral("OKButton"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("确定"));
        EXPECT_TRUE(ok->isDefault());

        QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
        // The platform name is part of the file name, so runs on different platforms do not
        // overwrite each other's picture.
        box.grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/aboutbox-") + QGuiApplication::platformName() +
                        QStringLiteral(".png"));

        QTest::mouseClick(weburl, Qt::LeftButton, {}, weburl->rect().center());
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://orvinta.example/site"))});
        // A second about item while the box is open does nothing.
        window->findChild<QAction *>(QStringLiteral("NAbout"))->trigger();
    }));
    EXPECT_TRUE(openWhileShown);
    // A flag left set would keep the about box from opening again, as the test with another
    // configuration window shows.
    EXPECT_FALSE(runState().ConfigWindowOpen);
    EXPECT_TRUE(AboutBox.isNull()); // freed when it closed
    // Still the single address from the click on the link: neither the second menu trigger nor
    // closing the box opened another.
    EXPECT_EQ(opened.size(), 1);
}

// A script, a file path, an empty value and an ftp address must each leave the label blank and the
// click without effect. `opened` gathers over all four rounds, so one check at the end covers
// them.
TEST_F(HelpMenuTest, OnlyAWebAddressIsALink)
{
    for (const char *site : {"javascript:alert(1)", "file:///etc/passwd", "", "ftp://orvinta.example/"}) {
        setIni(OvIni::ProductSite, QString::fromLatin1(site));
        // A new window each round, made after the ini value is written, so no round depends on
        // what an earlier window read.
        WorkWindow window;
        ASSERT_TRUE(withAboutBoxFromTheMenu(window, [&](TAboutBox &box) {
            QLabel *weburl = box.findChild<QLabel *>(QStringLiteral("weburl"));
            ASSERT_NE(weburl, nullptr);
            EXPECT_EQ(weburl->text(), QString()) << site;
            QTest::mouseClick(weburl, Qt::LeftButton, {}, weburl->rect().center());
        })) << site;
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HelpMenuTest, TheAboutBoxOpensWhileWorkingButNotOverAnotherConfigurationWindow)
{
    WorkWindow window;
    // No working test and no lock password: the box opens during a run and with the lock on.
    runState().Working = true;
    // Set after the window exists, because creating it loads the settings and would decide the
    // lock state itself.
    DataConfig.islock = true;
    EXPECT_TRUE(withAboutBoxFromTheMenu(window, [](TAboutBox &) {}));
    DataConfig.islock = false;
    runState().Working = false;
    EXPECT_TRUE(prompts.boxes.isEmpty());

    // The flag alone stands in for another open configuration window. The helper's false covers
    // both a disabled item and one that opens nothing.
    runState().ConfigWindowOpen = true;
    EXPECT_FALSE(withAboutBoxFromTheMenu(window, [](TAboutBox &) {}));
    runState().ConfigWindowOpen = false;
}

// Remembers automatic mode at every log line, to see it as the check saw it.
class ModeRecordingLog : public WorkLogSink
{
public:
    ModeRecordingLog() : m_installed(services().workLog, this) {}
    void appendLine(WorkView, const QString &text, quint32) override
    {
        lines.append(text);
        autoModeAtLine.append(runState().AutoMode);
    }
    void addBlankLine(WorkView) override {}
    void clearViews(const QString &) override {}
    QStringList lines;
    QList<bool> autoModeAtLine;

private:
    // Declared last, so the sink is installed once the lists exist and is destroyed before they
    // are.
    Installed<WorkLogSink *> m_installed;
};

TEST_F(HelpMenuTest, CheckForUpdatesRunsTheCheckOutsideAutomaticModeAndNeverDuringWork)
{
    const QString noServer = QStringLiteral("\r\n未设置升级服务器地址（Orvinta.ini [product] updateurl）");
    // With no server address the check ends at one known log line, which makes the exact
    // comparison below possible.
    setIni(OvIni::ProductUpdateUrl, QString());
    WorkWindow window;
    // Created after the window, so that it holds only lines logged from here on; the test counts
    // them exactly.
    ModeRecordingLog modes;
    QAction *check = window->findChild<QAction *>(QStringLiteral("N9"));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isEnabled());

    // The mode is on before the trigger, off at the moment the line is logged, and on again
    // afterwards: the check has to put back the mode it found, not just clear it.
    runState().AutoMode = true;
    check->trigger();
    EXPECT_EQ(modes.lines, QStringList{noServer});
    EXPECT_EQ(modes.autoModeAtLine, QList<bool>{false});
    EXPECT_TRUE(runState().AutoMode);
    EXPECT_FALSE(runState().Working);

    // During work the same item must answer with a message and leave the log as it was.
    runState().Working = true;
    check->trigger();
    EXPECT_EQ(modes.lines.size(), 1); // no second check
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("正在工作，请停止后使用本项操作！"));
}

TEST_F(HelpMenuTest, TheRunPipelineReachesTheCheckAndTheRestartThroughItsHooks)
{
    // Both hooks are emptied first, so finding them set afterwards proves that connectRunHooks()
    // filled them and not some earlier wiring.
    Installed<CheckForUpdateHook> checkHook(checkForUpdateHook(), CheckForUpdateHook());
    Installed<RequestRestartHook> restartHook(requestRestartHook(), RequestRestartHook());
    connectRunHooks();
    ASSERT_TRUE(checkForUpdateHook());
    ASSERT_TRUE(requestRestartHook());
    setIni(OvIni::ProductUpdateUrl, QString());
    EXPECT_FALSE(checkForUpdateHook()(1, QStringLiteral("/auto"), QStringLiteral("ov3base")));
    EXPECT_TRUE(log.contains(QStringLiteral("未设置升级服务器地址")));
    // No updater in this program folder: nothing is armed.
    EXPECT_FALSE(requestRestartHook()());
    EXPECT_FALSE(runState().RestartRequested);
}

} // namespace
