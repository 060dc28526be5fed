// The update window on the offscreen platform, driven by real clicks: what it shows, the update it runs,
// and closing it while an update runs.
#include "engine/platform/inifile.h"
#include "support/recording.h"
#include "support/updaterfixtures.h"
#include "updater/frm_update.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ovrs;

namespace {

// Finds a widget by its object name and type, which makes those names part of what the window
// promises. Gives null when there is none, so callers assert before they use the pointer.
template <typename T> T *child(QWidget &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

// Sends a press and a release through the widget's event handling, so a disabled button does not
// react. It returns only after the connected slots have run.
void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

TEST(UpdateWindow, ShowsTheListAndInstallsOnAClick)
{
    UpdaterTestBed bed;
    ASSERT_TRUE(bed.ok());
    // Keeps the window handling events while the update occupies the same thread.
    Installed idle(services().idle, [] { QCoreApplication::processEvents(); });
    const QByteArray bytes = "new core";
    // The newer version lists two files and the older one none, which is where the later "0/2" and
    // "2/2" come from.
    bed.publish(
        {{.ver = "3040",
          .title = "OV 3.4.0 更新",
          .date = "2026-01-02",
          .log = "修正：发布失败时的重试\n新增：签名的更新列表",
          .files = {{.url = bed.url("/files/core.dat"), .name = "core.dat", .bytes = bytes},
                    {.url = bed.url("/files/b.dat"), .name = "b.dat", .bytes = "b"}}},
         {.ver = "3039", .title = "OV 3.3.9 <b>更新</b>", .date = "2025-12-01", .log = "修正：列表页"}});

    UpdaterContext context{.UpdaterMode = ModeInteractive, .ProductType = QStringLiteral("ov3base")};
    Tfrm_update window(context);
    window.show();
    window.startCheck();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("OV更新"));
    auto *rlog = child<QTextEdit>(window, "rlog");
    auto *btn_update = child<QPushButton>(window, "btn_update");
    auto *btn_cancel = child<QPushButton>(window, "btn_cancel");
    auto *lab_pb = child<QLabel>(window, "lab_pb");
    auto *Lab_msg = child<QLabel>(window, "Lab_msg");
    ASSERT_TRUE(rlog && btn_update && btn_cancel && lab_pb && Lab_msg);
    ASSERT_TRUE(child<QWidget>(window, "pan_pb") && child<QProgressBar>(window, "PBar") &&
                child<QTimer>(window, "Timer1"));
    EXPECT_TRUE(rlog->isReadOnly());
    EXPECT_TRUE(rlog->toPlainText().contains(QStringLiteral("日期：2026-01-02")));
    EXPECT_TRUE(
        rlog->toPlainText().contains(QStringLiteral("OV 3.3.9 <b>更新</b>"))); // plain text, as written
    EXPECT_TRUE(child<QWidget>(window, "pan_pb")->isVisible());
    EXPECT_EQ(lab_pb->text(), QStringLiteral("0/2"));
    EXPECT_EQ(btn_update->text(), QStringLiteral("立即更新"));
    // The tag changes together with the caption: 0 while a click would install, 2 once a click
    // would start the main program.
    EXPECT_EQ(btn_update->property("tag").toInt(), 0);
    EXPECT_EQ(btn_cancel->text(), QStringLiteral("取消"));

#ifdef OV_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
    window.grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/frm_update_list.png"));
#endif

    // The whole update runs inside this click, so its results can be checked on the next line
    // without waiting.
    click(btn_update);
    EXPECT_EQ(readTestFile(bed.folder().file(QStringLiteral("core.dat"))), bytes);
    EXPECT_EQ(Lab_msg->text(), QStringLiteral("更新完成"));
    EXPECT_EQ(lab_pb->text(), QStringLiteral("2/2"));
    EXPECT_EQ(btn_update->text(), QStringLiteral("启动主程序"));
    EXPECT_EQ(btn_update->property("tag").toInt(), 2);
    EXPECT_EQ(btn_cancel->text(), QStringLiteral("关闭"));
    // A finished update also records the new version as the installed one.
    EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QStringLiteral("3040"));

#ifdef OV_SCREENSHOT_DIR
    window.grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/frm_update_done.png"));
#endif

    click(btn_cancel);
    EXPECT_FALSE(window.isVisible());
}

TEST(UpdateWindow, ClosingDuringAnUpdateWaitsForItToStop)
{
    UpdaterTestBed bed;
    ASSERT_TRUE(bed.ok());
    bed.publish(
        {{.ver = "3040",
          .files = {
              {.url = bed.url("/files/slow.bin"), .name = "slow.bin", .bytes = QByteArray(100, 's')}}}});
    // Five seconds without a byte keep the download running long enough for the thirtieth idle
    // call to come.
    bed.server().stall(QStringLiteral("/files/slow.bin"), 5000);
    UpdaterContext context{.UpdaterMode = ModeInteractive, .ProductType = QStringLiteral("ov3base")};
    Tfrm_update window(context);
    window.show();
    window.startCheck();
    auto *btn_update = child<QPushButton>(window, "btn_update");
    auto *btn_cancel = child<QPushButton>(window, "btn_cancel");
    ASSERT_TRUE(btn_update->isEnabled());

    int idleCalls = 0;
    bool stillShownWhileRunning = false;
    Installed idle(services().idle, [&] {
        QCoreApplication::processEvents();
        // This click happens inside the running update, nested in the outer click on btn_update.
        // The window may only note the wish to close: hiding at once would be seen by the check
        // right after it. Equality keeps the click from being repeated on later idle calls.
        if (++idleCalls == 30) {
            click(btn_cancel); // "取消" during the download
            stillShownWhileRunning = window.isVisible();
        }
    });
    // Returns only when the cancelled update has unwound, so the checks below see the final state.
    click(btn_update);
    EXPECT_TRUE(stillShownWhileRunning);
    EXPECT_FALSE(window.isVisible()); // gone once the update had returned
    // The file cut off by the cancelling must not appear in the program folder.
    EXPECT_FALSE(QFile::exists(bed.folder().file(QStringLiteral("slow.bin"))));
}
