// The settings database window: its two modes, the file dialogs and questions it asks, and an import that
// runs to its end before the window may go.
#include "engine/data/dbschema.h"
#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "gui/editorwindows.h"
#include "run/consoleservice.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "windows/admin/win_manadb.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Writes down the order in which the window calls the console. Four of the methods leave an entry
// in calls; the rest stay silent, so a test cannot see whether they were called.
class RowsConsole : public ConsoleService
{
public:
    void closePendingRows() override { calls.append(QStringLiteral("close")); }
    void reopenPendingRows() override { calls.append(QStringLiteral("reopen")); }
    bool reloadPendingRows(const QString &) override { return true; }
    void CT_work_init() override { calls.append(QStringLiteral("CT_work_init")); }
    void init_work(bool) override { calls.append(QStringLiteral("init_work")); }
    QString recplansel() const override { return QString(); }
    void refillPlanTree() override {}
    void applyDataFont() override {}
    QStringList calls;
};

// Two temporary places are kept apart: folder holds the program's own database, elsewhere the key
// folder and the files the user is supposed to pick.
class ManaDbWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        SecretStore::setKeyFolder(elsewhere.filePath(QStringLiteral("keys")));
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The key folder is set through a static call and would outlast the fixture, while the
        // directory it names is removed together with elsewhere.
        SecretStore::setKeyFolder(QString());
    }
    QStringList boxes() const
    {
        QStringList texts;
        for (const auto &box : prompts.boxes)
            texts.append(box.text);
        return texts;
    }

    RunStateGuard runState;
    ServicesGuard services;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    QTemporaryDir elsewhere;
    Installed<TRDATABASE> settings{BaseSettings, TRDATABASE()};
    RecordingPrompts prompts;
    RecordingFileChooser files;
    RowsConsole console;
    // Has to stay below console: members are destroyed in reverse order, so this one goes while
    // the object it points to still exists.
    Installed<ConsoleService *> consoleInstalled{::services().consoleService, &console};
};
} // namespace

TEST_F(ManaDbWindowTest, BackupModeShowsItsPanelAndWritesTheChosenFile)
{
    const QString target = elsewhere.filePath(QStringLiteral("ovbakup.sdb"));
    // One answer for each dialog in turn: the first click is cancelled, the second gets the target
    // file.
    files.answers = {std::nullopt, target};
    // Set up before showWindow, which does not return until the window is closed. The checks
    // therefore run inside that call, and the click on btn_close at the end is what lets it
    // return.
    ModalAnswer answer([&](QWidget *window) {
        EXPECT_EQ(window->objectName(), QStringLiteral("Tfrm_manadb"));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("配置管理"));
        EXPECT_EQ(window->size(), QSize(494, 172));
        // isVisible() is true only if the parents are shown too, so these checks need the window
        // to be on display already.
        EXPECT_TRUE(child<QWidget>(window, "pan_backup")->isVisible());
        EXPECT_FALSE(child<QWidget>(window, "pan_import")->isVisible());
        EXPECT_FALSE(child<QWidget>(window, "Pan_status")->isVisible());
        EXPECT_EQ(child<QPushButton>(window, "btn_backup")->text(), QStringLiteral("备份配置"));
        EXPECT_EQ(child<QPushButton>(window, "btn_restore")->toolTip(),
                  QStringLiteral("从备份文件中恢复配置"));
        clickChild(window, "btn_backup"); // cancelled
        EXPECT_TRUE(prompts.boxes.isEmpty());
        clickChild(window, "btn_backup");
        clickChild(window, "btn_close");
    });
    Tfrm_manadb::showWindow(nullptr, QStringLiteral("backup"));
    // An ASSERT, because the lines below index the second entry.
    ASSERT_EQ(files.dialogs.size(), 2);
    EXPECT_EQ(files.dialogs[1].kind, RecordingFileChooser::Kind::Save);
    EXPECT_EQ(files.dialogs[1].request.proposal, QStringLiteral("ovbakup.sdb"));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("备份完成！")});
    EXPECT_TRUE(QFile::exists(target));
    // The pending rows are closed before the backup and reopened after the work is set up again. A
    // single round is listed although the button was clicked twice, so a cancelled dialog must not
    // touch the console at all.
    EXPECT_EQ(console.calls, (QStringList{"close", "CT_work_init", "init_work", "reopen"}));
    EXPECT_TRUE(globalWindow<Tfrm_manadb>().isNull());
}

TEST_F(ManaDbWindowTest, AnImportAsksFirstAndTheWindowStaysUntilItReturns)
{
    const QString standIn = elsewhere.filePath(QStringLiteral("ov2.sdb"));
    QFile fixture(QStringLiteral(OV_FIXTURES_DIR "/ov2-standin.sql"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(fixture.readAll());
    // The database to import is built from the SQL script on each run, over a connection of its
    // own.
    ASSERT_TRUE(withPrivateConnection(standIn, [&](QSqlDatabase &db) { return ExecSqlScript(db, script); }));
    // The same path is given twice, so the test holds whether or not the refused click gets as far
    // as the file dialog.
    files.answers = {standIn, standIn};
    prompts.answers = {Prompts::No, Prompts::Yes};

    int pumps = 0;
    bool closedDuringImport = false;
    ModalAnswer answer([&](QWidget *window) {
        EXPECT_TRUE(child<QWidget>(window, "pan_import")->isVisible());
        EXPECT_FALSE(child<QWidget>(window, "pan_backup")->isVisible());
        clickChild(window, "btn_importov2"); // answered No
        EXPECT_EQ(prompts.boxes.size(), 1);
        // While rows are imported, messages are pumped: the status shows, and nothing closes the window.
        Installed idle(::services().idle, [&] {
            // Only the third call makes the checks; the earlier and later ones return at once. By
            // then the import is under way and the status panel has to have replaced the import
            // panel.
            if (++pumps != 3)
                return;
            EXPECT_TRUE(child<QWidget>(window, "Pan_status")->isVisible());
            EXPECT_FALSE(child<QWidget>(window, "pan_import")->isVisible());
            EXPECT_TRUE(
                child<QLabel>(window, "l_title")->text().startsWith(QStringLiteral("导入Orvinta v2.7.1")));
            EXPECT_TRUE(child<QLabel>(window, "l_status")->text().contains(QStringLiteral("条记录处理中")));
            EXPECT_FALSE(child<QPushButton>(window, "btn_close")->isEnabled());
            // The disabled button does not cover these two ways out: close() and Escape reach the
            // window without it, so the window has to refuse them itself while the import runs.
            window->close();
            QTest::keyClick(window, Qt::Key_Escape);
            // Kept in a flag and checked after showWindow has returned.
            closedDuringImport = !window->isVisible();
        });
        // The click returns only when the import is over, so the next lines already see the
        // finished state: the panel is back and closing is allowed again.
        clickChild(window, "btn_importov2");
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(child<QLabel>(window, "l_status")->text(), QStringLiteral("导入完成。"));
        EXPECT_TRUE(child<QWidget>(window, "pan_import")->isVisible());
        EXPECT_TRUE(child<QPushButton>(window, "btn_close")->isEnabled());
        clickChild(window, "btn_close");
    });
    Tfrm_manadb::showWindow(nullptr, QStringLiteral("import"));
    // More than three calls means that the import went on after the attempts to close the window
    // during the third.
    EXPECT_GT(pumps, 3);
    EXPECT_FALSE(closedDuringImport);
    // The refused question, the accepted question and the closing message. A refusal therefore
    // adds no message of its own.
    ASSERT_EQ(prompts.boxes.size(), 3);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("旧版配置将会完全替代当前方案、规则，是否继续导入？"));
    EXPECT_EQ(prompts.boxes[0].caption, QStringLiteral("询问"));
    EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::Question);
    EXPECT_EQ(prompts.boxes[0].defaultButton, Prompts::No) << "Enter replaces no rule";
    EXPECT_EQ(prompts.boxes[1].text, prompts.boxes[0].text);
    EXPECT_EQ(prompts.boxes[2].text, QStringLiteral("导入完成！"));
    // The count belongs to the fixture script: if its rows change, this number has to follow.
    EXPECT_EQ(folder.value(folder.baseDb(), QStringLiteral("select count(*) from rule_post")).toInt(), 11);
}
