#include "gui/frm_help.h"

#include "gui/frameplacement.h"
#include "support/qtprinters.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Lets the deferred deletion of a closed window happen.
void processDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Docked: the help window's frame right of the form's, as tall, wholly inside the available area. That is
// where it stands once a window manager (if any) has framed it.
bool dockedBeside(const QWidget *help, const QWidget *form)
{
    const QRect outer = FrameGeometryOf(help);
    const QRect formOuter = FrameGeometryOf(form);
    return outer.left() == formOuter.right() + 1 && outer.top() == formOuter.top() &&
           outer.height() == formOuter.height() && help->screen()->availableGeometry().contains(outer);
}

std::string geometries(const QWidget *help, const QWidget *form)
{
    return "help " + ::testing::PrintToString(FrameGeometryOf(help)) + ", form " +
           ::testing::PrintToString(FrameGeometryOf(form)) + ", area " +
           ::testing::PrintToString(help->screen()->availableGeometry());
}

// Waits until the help window stands where it belongs.
void expectPlaced(const std::function<bool()> &placed, const std::function<std::string()> &describe)
{
    EXPECT_TRUE(QTest::qWaitFor(placed)) << describe();
}

// Input as the window system delivers it: refused to a window that a modal window blocks.
void doubleClickThroughWindowSystem(QWidget *widget, const QPoint &pos)
{
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                       widget->mapTo(widget->window(), pos));
}

void keyThroughWindowSystem(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// The help text takes the mouse and the keys: a double click selects a word, Ctrl+A the whole text.
void expectTakesInput(TFrm_help *help)
{
    auto *info = help->findChild<QPlainTextEdit *>(QStringLiteral("info"));
    info->setTextCursor(QTextCursor(info->document()));
    doubleClickThroughWindowSystem(info->viewport(), QPoint(12, 8));
    EXPECT_FALSE(info->textCursor().selectedText().isEmpty()) << "a double click selects a word";
    keyThroughWindowSystem(help, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(info->textCursor().selection().toPlainText(), info->toPlainText()) << "Ctrl+A selects the text";
}

class HelpWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CloseHelp();
        processDeletions();
    }
};

} // namespace

TEST(DockBesideForm, PlacesTheHelpWindowBesideTheForm)
{
    const QSize help(384, 262);
    const QRect screen(0, 0, 1920, 1040);
    const struct
    {
        const char *what;
        QRect workArea, form;
        QRect expectedForm, expectedHelp;
    } cases[] = {
        {"room on the right", screen, QRect(100, 50, 600, 400), QRect(100, 50, 600, 400),
         QRect(700, 50, 384, 400)},
        {"just fits", screen, QRect(936, 0, 600, 500), QRect(936, 0, 600, 500), QRect(1536, 0, 384, 500)},
        // Near the right edge: both move left by the overflow and stay side by side.
        {"near the right edge", screen, QRect(1200, 80, 600, 400), QRect(936, 80, 600, 400),
         QRect(1536, 80, 384, 400)},
        // Too far right to move enough: the form goes to the left edge, the help window overlaps it.
        {"too far right", QRect(0, 0, 1000, 700), QRect(300, 10, 900, 600), QRect(0, 10, 900, 600),
         QRect(616, 10, 384, 600)},
        {"negative x", screen, QRect(-50, 0, 1700, 600), QRect(0, 0, 1700, 600), QRect(1536, 0, 384, 600)},
        // A work area smaller than the two together.
        {"small work area", QRect(0, 0, 800, 600), QRect(100, 0, 600, 500), QRect(0, 0, 600, 500),
         QRect(416, 0, 384, 500)},
        // A second screen to the right of the first: its own left edge counts.
        {"second screen", QRect(1920, 0, 1280, 1024), QRect(2600, 100, 600, 400), QRect(2216, 100, 600, 400),
         QRect(2816, 100, 384, 400)},
        {"second screen, too far", QRect(1920, 0, 1280, 1024), QRect(1950, 100, 1200, 400),
         QRect(1920, 100, 1200, 400), QRect(2816, 100, 384, 400)},
    };
    for (const auto &c : cases) {
        const HelpPlacement placement = DockBesideForm(c.form, help, c.workArea);
        EXPECT_EQ(placement.form, c.expectedForm) << c.what;
        EXPECT_EQ(placement.help, c.expectedHelp) << c.what;
    }
}

// Placed by their frames: the window manager's title bar and borders lie inside the screen's available
// area too, not below or right of it.
TEST(FramePlacement, WindowsStandInsideTheAreaFrameAndAll)
{
    const QRect area(0, 0, 1280, 994); // a panel takes the bottom 30 pixels of a 1280 x 1024 screen
    const QMargins frame(4, 26, 4, 4);
    const QSize client(640, 360);

    // The rule tester's log window, at the bottom left: placed by its client area, inside the frame.
    const QRect inner = BottomLeftClientGeometry(client, frame, area);
    EXPECT_EQ(inner.size(), client);
    EXPECT_EQ(inner.marginsAdded(frame).left(), area.left());
    EXPECT_EQ(inner.marginsAdded(frame).bottom(), area.bottom());
    EXPECT_EQ(BottomLeftClientGeometry(client, QMargins(), QRect(10, 20, 800, 600)),
              QRect(QPoint(10, 260), client));
    // A resizable window under a window manager with a one-pixel border, a 20-pixel title bar and a 5-pixel
    // handle. Given the frame's corner as its own corner, the window stood with its frame one pixel left of
    // the area and short of the area's bottom; the client area starts inside the border, ends above the
    // handle.
    const QRect available(0, 0, 1280, 1023);
    const QMargins handled(1, 20, 1, 5);
    const QRect logWindow = BottomLeftClientGeometry(client, handled, available);
    EXPECT_EQ(logWindow.topLeft(), QPoint(1, 1023 - 5 - 360));
    EXPECT_EQ(logWindow.marginsAdded(handled).left(), 0);
    EXPECT_EQ(logWindow.marginsAdded(handled).bottom(), 1022);

    // The help window beside a form near the right edge: its frame, 384 wide inside, ends at the edge.
    const QRect form(700, 100, 834 + 8, 563 + 30);
    const HelpPlacement placement = DockHelpFrame(form, 384, frame, area);
    EXPECT_EQ(placement.help.width(), 4 + 384 + 4);
    EXPECT_EQ(placement.help.right(), area.right());
    EXPECT_EQ(placement.help.height(), form.height());
    EXPECT_EQ(placement.form.right() + 1, placement.help.left()) << "side by side";
    EXPECT_TRUE(area.contains(placement.help));
    EXPECT_TRUE(area.contains(placement.form));
}

TEST_F(HelpWindowTest, ASecondRequestOnlyReplacesTheTexts)
{
    QWidget form;
    form.setGeometry(40, 40, 300, 320);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    ShowHelp(u("帮助：发布配置-检查网址"), u("检查网址用于……\r\n第二行"), &form);
    QPointer<TFrm_help> help = TFrm_help::current();
    ASSERT_TRUE(help);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_EQ(help->windowTitle(), u("Help"));
    EXPECT_TRUE(help->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->findChild<QLabel *>(u("headp"))->text(), u("帮助：发布配置-检查网址"));
    EXPECT_EQ(help->findChild<QPlainTextEdit *>(u("info"))->toPlainText(), u("检查网址用于……\n第二行"));
    // Beside the form, as tall as it.
    expectPlaced([&] { return dockedBeside(help, &form); }, [&] { return geometries(help, &form); });
    EXPECT_EQ(help->width(), 384);

    // The user moves the help window; the next request keeps it there.
    help->move(help->pos() + QPoint(10, 20));
    const QPoint moved = help->pos();
    ShowHelp(u("帮助：采集配置-列表网址"), u("列表网址"), &form);
    EXPECT_EQ(TFrm_help::current(), help.data());
    EXPECT_EQ(help->pos(), moved);
    EXPECT_EQ(help->title(), u("帮助：采集配置-列表网址"));
    EXPECT_EQ(help->text(), u("列表网址"));
}

TEST_F(HelpWindowTest, TheTextCanBeSelectedAndCopiedWithKeys)
{
    ShowHelp(u("帮助"), u("可复制的帮助文本"), nullptr);
    TFrm_help *help = TFrm_help::current();
    ASSERT_TRUE(help);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    auto *info = help->findChild<QPlainTextEdit *>(u("info"));
    QTest::mouseClick(info->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(info, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(info, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u("可复制的帮助文本"));
    QTest::keyClick(info, Qt::Key_Delete);
    EXPECT_EQ(help->text(), u("可复制的帮助文本")) << "the text is read-only";
}

TEST_F(HelpWindowTest, ClosingFreesItAndTheNextRequestPlacesANewOne)
{
    // Without an asking form: somewhere on the screen.
    ShowHelp(u("帮助"), u("文本"), nullptr);
    QPointer<TFrm_help> first = TFrm_help::current();
    ASSERT_TRUE(first);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    expectPlaced(
        [&] {
            const QRect outer = FrameGeometryOf(first);
            return area.contains(outer) && outer.center() == area.center();
        },
        [&] { return ::testing::PrintToString(FrameGeometryOf(first)); });

    first->close();
    EXPECT_EQ(TFrm_help::current(), nullptr);
    processDeletions();
    EXPECT_TRUE(first.isNull());

    QWidget form;
    form.setGeometry(10, 40, 200, 240);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ShowHelp(u("帮助2"), u("文本2"), &form);
    TFrm_help *second = TFrm_help::current();
    ASSERT_TRUE(second);
    expectPlaced([&] { return dockedBeside(second, &form); }, [&] { return geometries(second, &form); });
    EXPECT_EQ(second->title(), u("帮助2"));
}

// Asked for from a modal editor, the help window takes the mouse and the keys while the editor stays open;
// closed, it is opened again from the editor and takes them again. It outlives an editor that goes, and a
// later editor does not block it either.
TEST_F(HelpWindowTest, TakesInputBesideAModalEditor)
{
    QWidget mainWindow;
    mainWindow.setGeometry(20, 30, 500, 400);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    auto *editor = new QDialog(&mainWindow);
    editor->setWindowModality(Qt::ApplicationModal);
    editor->setGeometry(40, 60, 300, 300);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    const QString text = u("help words here\nand a second line");

    for (int round = 0; round < 2; ++round) {
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        ShowHelp(u("帮助：采集配置-列表网址"), text, editor);
        QPointer<TFrm_help> help = TFrm_help::current();
        ASSERT_TRUE(help);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
        // A window manager gives the newly mapped help window the keyboard; the editor asks for it back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->isActiveWindow(); }))
            << "the editor keeps the keyboard";
        expectPlaced([&] { return dockedBeside(help, editor); }, [&] { return geometries(help, editor); });
        expectTakesInput(help);
        help->close();
        processDeletions();
        EXPECT_TRUE(help.isNull()) << "round " << round;
    }

    // A help window minimised to the taskbar comes back with the next request.
    ShowHelp(u("帮助"), text, editor);
    QPointer<TFrm_help> help = TFrm_help::current();
    ASSERT_TRUE(help);
    help->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->isMinimized(); }));
    ShowHelp(u("帮助：发布配置-检查网址"), text, editor);
    EXPECT_EQ(TFrm_help::current(), help.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !help->isMinimized() && help->isVisible(); }));

    // The editor goes; the help window stays and takes input, also beside the next modal window.
    delete editor;
    ASSERT_TRUE(help);
    expectTakesInput(help);
    QDialog next(&mainWindow);
    next.setWindowModality(Qt::ApplicationModal);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    expectTakesInput(help);
    next.close();

    // Asked for from the main window, with no modal window open.
    ShowHelp(u("帮助：中文分词"), text, &mainWindow);
    EXPECT_EQ(TFrm_help::current(), help.data());
    expectTakesInput(help);
}
