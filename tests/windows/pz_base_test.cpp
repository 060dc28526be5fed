// The basic settings window on a real program folder, used with real clicks and keys.
#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "engine/platform/autorun.h"
#include "engine/platform/inifile.h"
#include "engine/platform/runstate.h"
#include "run/consoleservice.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "windows/admin/basesettings.h"
#include "windows/admin/pz_base.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A console that does nothing but note the data font. The window reaches it through the installed
// service, so a test can see whether and how often a new font was handed on.
class FontConsole : public ConsoleService
{
public:
    void closePendingRows() override {}
    void reopenPendingRows() override {}
    bool reloadPendingRows(const QString &) override { return true; }
    void CT_work_init() override {}
    void init_work(bool) override {}
    QString recplansel() const override { return QString(); }
    void refillPlanTree() override {}
    // Reads the option at the moment of the call, so the recorded name is the new font only if the
    // window stored it before calling.
    void applyDataFont() override { fonts.append(iniOptions().DataFontName); }
    QStringList fonts;
};

class BaseWindowTest : public ::testing::Test
{
protected:
    // Sends everything the window writes into temporary folders before any window exists. Without
    // this the tests would use the password keys and the autostart folder of the person running
    // them.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        SecretStore::setKeyFolder(elsewhere.filePath(QStringLiteral("keys")));
        // The autostart entry is placed under this folder, which is why one test below can block
        // it by creating "config/autostart" as a file.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(elsewhere.filePath(QStringLiteral("config"))));
        InitIniPath();
    }
    void TearDown() override
    {
        // The window goes first, while the console and the installed settings it may use are still
        // there.
        window.reset();
        // Objects handed to deleteLater are freed here, as no event loop runs after the test to do
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SecretStore::setKeyFolder(QString());
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    // May be called again in the same test: the new window replaces and destroys the previous one,
    // and so shows what was really stored. A failed ASSERT in here leaves this helper but not the
    // test that called it.
    void open()
    {
        window = std::make_unique<Tfrm_base>();
        window->setProgramPath(programPath);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void showTab(int index)
    {
        auto *tabs = child<QTabWidget>(window.get(), "PageControl1");
        tabs->setCurrentIndex(index);
        // Lets the new page be laid out, so that clicks on its children find them in place.
        QCoreApplication::processEvents();
    }
    // The column name is put into the SQL as it is, so it has to be a plain literal from the test.
    QVariant stored(const char *column) const
    {
        return folder.value(folder.baseDb(),
                            QStringLiteral("select %1 from base").arg(QLatin1String(column)));
    }
    // Works with keys instead of setText, so validators and edit signals take part as they do for
    // a user. ASCII characters go as key clicks; the others, such as Chinese, have no key and go
    // through typeText.
    void replaceText(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(edit, char(c.unicode()));
            else
                typeText(edit, QString(c));
        }
    }
    void clickBox(QAbstractButton *box)
    {
        // Clicks near the left edge, on the box or circle itself. The widget may be much wider
        // than its caption, and a click in the middle could then land outside the area that
        // toggles it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Members are destroyed in reverse order, so the guards declared first outlive the window, the
    // console and the installed settings.
    RunStateGuard runState;
    ServicesGuard services;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    QTemporaryDir elsewhere;
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE()};
    Installed<TRdataconfig> config{DataConfig, TRdataconfig()};
    RecordingPrompts prompts;
    FontConsole console;
    // The leading :: is needed because the member named services hides the global function here.
    Installed<ConsoleService *> consoleInstalled{::services().consoleService, &console};
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // A blank, a percent sign and quotes: the characters that need escaping in the Exec line of an
    // autostart entry.
    QString programPath = QStringLiteral("/opt/Or vinta 100%/\"OV3base\"");
    std::unique_ptr<Tfrm_base> window;
};
} // namespace

TEST_F(BaseWindowTest, ShowsTheRowAndTheIniValues)
{
    // Each value differs from its field's default, so a field that was not filled from the row
    // shows up.
    ASSERT_TRUE(folder.exec(
        folder.baseDb(),
        QStringLiteral("update base set readtimeout=45, trymax=3, isproxy=2, proxyURL='p.example', "
                       "proxyport=1080, ismini=1, userAgent='UA', acceptlan='zh-CN'")));
    // Only the error count is written to the ini file; the restart hours are left out and have to
    // appear as 0.
    IniFile(folder.iniFile()).writeInteger(QStringLiteral("base"), QStringLiteral("accerr"), 7);
    iniOptions().DataFontName = QStringLiteral("WenQuanYi Micro Hei");
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("基本设置"));
    EXPECT_LE(window->width(), 800);
    EXPECT_LE(window->height(), 600);
    EXPECT_EQ(child<QLineEdit>(window.get(), "readtimeout")->text(), QStringLiteral("45"));
    EXPECT_EQ(child<QLineEdit>(window.get(), "trymax")->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLineEdit>(window.get(), "Eaccerr")->text(), QStringLiteral("7"));
    EXPECT_EQ(child<QLineEdit>(window.get(), "ereboot")->text(), QStringLiteral("0"));
    // The value in the column picks the button by its suffix: isproxy=2 checks isproxy_2.
    EXPECT_TRUE(child<QRadioButton>(window.get(), "isproxy_2")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(window.get(), "proxyurl")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(window.get(), "ismini")->isChecked());
    EXPECT_EQ(child<QPlainTextEdit>(window.get(), "dbuserAgent")->toPlainText(), QStringLiteral("UA"));
    EXPECT_EQ(child<QLabel>(window.get(), "sample")->text(), QStringLiteral("Orvinta采集器"));
    auto *fonts = child<QListWidget>(window.get(), "fontlist");
    // A missing font gives no current item, and the next line would then use a null pointer.
    ASSERT_NE(fonts->currentItem(), nullptr);
    EXPECT_EQ(fonts->currentItem()->text(), QStringLiteral("WenQuanYi Micro Hei"));

    // Blank numbers stand for their defaults: time-out and retries 1, proxy port 80.
    replaceText(child<QLineEdit>(window.get(), "readtimeout"), QString());
    replaceText(child<QLineEdit>(window.get(), "trymax"), QString());
    replaceText(child<QLineEdit>(window.get(), "proxyport"), QString());
    clickChild(window.get(), "Btn_ok");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored("readtimeout").toInt(), 1);
    EXPECT_EQ(stored("trymax").toInt(), 1);
    EXPECT_EQ(stored("proxyport").toInt(), 80);
    EXPECT_EQ(BaseSettings.readtimeout, 1) << "the settings were reloaded";
    // The column holds 1 but the loaded setting is 2, so the setting is not a plain copy of the
    // column. Code that compares the two has to allow for that.
    EXPECT_EQ(BaseSettings.trymax, 2);
}

TEST_F(BaseWindowTest, NoProxyDisablesTheProxyFieldsAndKeepsTheirValues)
{
    ASSERT_TRUE(
        folder.exec(folder.baseDb(), QStringLiteral("update base set isproxy=1, proxyURL='p.example', "
                                                    "proxyport=3128, proxyuser='me'")));
    open();
    auto *password = child<QLineEdit>(window.get(), "proxypwd");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Typed before the proxy is switched off, since a disabled field takes no keys. The test then
    // shows that disabling the fields does not drop an edit already made.
    replaceText(password, QStringLiteral("代理密码1"));
    clickBox(child<QRadioButton>(window.get(), "isproxy_0"));
    for (const char *name : {"proxyurl", "proxyport", "proxyuser", "proxypwd"})
        EXPECT_FALSE(child<QLineEdit>(window.get(), name)->isEnabled()) << name;
    clickChild(window.get(), "Btn_ok");
    EXPECT_EQ(stored("isproxy").toInt(), 0);
    EXPECT_EQ(stored("proxyURL").toString(), QStringLiteral("p.example"));
    EXPECT_EQ(stored("proxyport").toInt(), 3128);
    EXPECT_EQ(stored("proxyuser").toString(), QStringLiteral("me"));
    // The row holds the sealed form while the loaded settings hold the plain text. A plain
    // password in the table would fail this check.
    const QString sealed = stored("proxypwd").toString();
    EXPECT_TRUE(SecretStore::isProtected(sealed));
    EXPECT_EQ(BaseSettings.proxypwd, QStringLiteral("代理密码1"));

    // A fresh window has to unseal the password from the row, which shows that the sealed value
    // can be read back with the same key.
    open();
    clickBox(child<QRadioButton>(window.get(), "isproxy_1"));
    EXPECT_TRUE(child<QLineEdit>(window.get(), "proxyurl")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(window.get(), "proxypwd")->text(), QStringLiteral("代理密码1"));
}

TEST_F(BaseWindowTest, AUserAgentButtonSavesTheAgentAloneAndCancelKeepsIt)
{
    open();
    // An edit left pending on purpose: the agent button writes its own column at once and must not
    // carry this field along.
    replaceText(child<QLineEdit>(window.get(), "proxyuser"), QStringLiteral("not saved"));
    showTab(1);
    clickChild(window.get(), "btn_Chrome");
    const QString chrome =
        QStringLiteral("Mozilla/5.0 (Windows NT 5.2) AppleWebKit/534.30 (KHTML, like Gecko) "
                       "Chrome/12.0.742.122 Safari/534.30");
    EXPECT_EQ(child<QPlainTextEdit>(window.get(), "dbuserAgent")->toPlainText(), chrome);
    EXPECT_EQ(stored("userAgent").toString(), chrome);
    clickChild(window.get(), "Btn_cancel");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored("userAgent").toString(), chrome);
    // Cancel discards the pending edit but cannot take back the agent, which was stored before it.
    EXPECT_EQ(stored("proxyuser").toString(), QString());
    EXPECT_EQ(BaseSettings.userAgent, chrome) << "closing reloads the settings";

    // Every preset and the browser's own agent, which the login browser provides.
    Installed agent(::services().browserUserAgent, [] { return QStringLiteral("Browser Agent/1.0"); });
    open();
    showTab(1);
    for (const BaseSettingsForm::UserAgentPreset &preset : BaseSettingsForm::UserAgentPresets()) {
        clickChild(window.get(), qPrintable(QStringLiteral("btn_") + preset.button));
        EXPECT_EQ(stored("userAgent").toString(), preset.text) << qPrintable(preset.button);
    }
    // Makes sure that the loop above covers a text ending in a blank; trimming the agent on saving
    // would make that round fail.
    EXPECT_TRUE(BaseSettingsForm::UserAgentPresets().last().text.endsWith(u' '));
    clickChild(window.get(), "btn_IE");
    EXPECT_EQ(child<QPushButton>(window.get(), "btn_IE")->text(), QStringLiteral("本机IE"));
    EXPECT_EQ(stored("userAgent").toString(), QStringLiteral("Browser Agent/1.0"));
    window->close();
}

TEST_F(BaseWindowTest, OkAppliesTheFontRestartsAndTheAutostartEntry)
{
    open();
    clickBox(child<QCheckBox>(window.get(), "isloginrun"));
    // Zero is a real value here and has to be stored as 0, unlike the blank numbers in the first
    // test, which are replaced by defaults.
    replaceText(child<QLineEdit>(window.get(), "Eaccerr"), QStringLiteral("0"));
    replaceText(child<QLineEdit>(window.get(), "ereboot"), QStringLiteral("12"));
    showTab(2);
    auto *fonts = child<QListWidget>(window.get(), "fontlist");
    const QList<QListWidgetItem *> found =
        fonts->findItems(QStringLiteral("WenQuanYi Micro Hei"), Qt::MatchExactly);
    // The font has to be installed on the machine, as the list offers what the system has.
    ASSERT_FALSE(found.isEmpty());
    // The click needs the item inside the visible part of the list, and a long font list may have
    // it far below.
    fonts->scrollToItem(found.first());
    clickCell(fonts, fonts->indexFromItem(found.first()));
    EXPECT_EQ(child<QLabel>(window.get(), "sample")->font().family(), QStringLiteral("WenQuanYi Micro Hei"));
    clickChild(window.get(), "Btn_ok");

    EXPECT_TRUE(prompts.boxes.isEmpty());
    // Comparing the whole list also proves that the console was told exactly once.
    EXPECT_EQ(console.fonts, QStringList{QStringLiteral("WenQuanYi Micro Hei")});
    EXPECT_EQ(iniOptions().RestartAfterErrors, 0);
    EXPECT_EQ(iniOptions().RestartAfterHours, 12);
    const IniFile ini(folder.iniFile());
    EXPECT_EQ(ini.readString(QStringLiteral("base"), QStringLiteral("accerr")), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(QStringLiteral("base"), QStringLiteral("reboot")), QStringLiteral("12"));
    EXPECT_EQ(ini.readString(QStringLiteral("base"), QStringLiteral("datafont")),
              QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(stored("isloginrun").toInt(), 1);
    QFile entry(AutostartFile(programPath));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // Two layers of escaping meet here. Quoting the argument turns a quote into backslash and
    // quote, and the string rule of the file then doubles the backslash, so the file holds two
    // backslashes before each inner quote. A percent sign is doubled because a single one starts a
    // field code.
    EXPECT_TRUE(entry.readAll().contains("Exec=\"/opt/Or vinta 100%%/\\\\\"OV3base\\\\\"\"\n"));

    open();
    clickBox(child<QCheckBox>(window.get(), "isloginrun"));
    clickChild(window.get(), "Btn_ok");
    // Clearing the box removes the file instead of leaving a disabled entry behind.
    EXPECT_FALSE(QFile::exists(AutostartFile(programPath)));
}

TEST_F(BaseWindowTest, AnAutostartEntryThatCannotBeWrittenIsReportedAndTheRowKeepsIt)
{
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath(QStringLiteral("config"))));
    // A file in the place of the folder makes creation fail even for an administrator, whom a
    // missing write permission would not stop.
    writeTestFile(elsewhere.filePath(QStringLiteral("config/autostart")), "a file where the folder belongs");
    open();
    clickBox(child<QCheckBox>(window.get(), "isloginrun"));
    clickChild(window.get(), "Btn_ok");
    // Exactly one message is expected, and the checks after it show that the failure neither keeps
    // the window open nor undoes the saved row.
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text,
              QStringLiteral("当前设置需要管理员权限才能应用，请以管理员身份重新运行本程序"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored("isloginrun").toInt(), 1);
}
