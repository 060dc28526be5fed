#pragma once

// What the tests of the publishing-rule and intermediate-rule editors share: a program folder with both
// databases, the password key in a folder of the test's own, recording boxes, file dialogs and console, the
// editor opened as the menu opens it, and the clicks and keys a user makes in it.
#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "gui/frm_help.h"
#include "gui/grouptreeview.h"
#include "gui/ruletree.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "support/recordingconsole.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

template <typename Window> class RuleEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(keys.isValid());
        useKeys(QStringLiteral("mine"));
    }
    void TearDown() override
    {
        delete window;
        CloseHelp();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BaseSettings = TRDATABASE();
        SecretStore::setKeyFolder(QString());
    }

    void useKeys(const QString &name) { SecretStore::setKeyFolder(keys.path() + u'/' + name); }
    bool sql(const QString &script) const { return folder.exec(folder.baseDb(), script); }
    static QString quoted(const QString &text)
    {
        return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
    }

    void open()
    {
        delete window;
        window = new Window;
        ASSERT_TRUE(window->openRules());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow(); // an X server without a window manager activates nothing itself
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->tree()->expandAll();
    }
    template <typename T> T *field(const char *name) { return child<T>(window, name); }

    QVariant stored(const char *table, const char *column, int id) const
    {
        return folder.value(folder.baseDb(), QStringLiteral("select %1 from %2 where id=%3")
                                                 .arg(QLatin1String(column), QLatin1String(table))
                                                 .arg(id));
    }
    void showRule(const QString &id)
    {
        clickCell(window->tree(), window->tree()->indexFromItem(FindTreeNodeById(id, window->tree())));
    }
    void showPage(const QString &caption)
    {
        QTabWidget *pages = window->pageControl();
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == caption)
                pages->setCurrentIndex(i);
    }
    // Shows a page as the user does, with a click on its tab; false when the tab is not there.
    static bool clickTab(QTabWidget *tabs, const QString &caption)
    {
        QTabBar *bar = tabs->tabBar();
        for (int tab = 0; tab < bar->count(); ++tab) {
            if (bar->tabText(tab) == caption) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
                return bar->currentIndex() == tab;
            }
        }
        return false;
    }
    static void retype(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }
    // Leaves the field as the user does, with Tab, and lets its queued exit answer run.
    static void leave(QWidget *edit)
    {
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::qWait(20);
    }
    static void choose(QComboBox *combo, int index) { ASSERT_TRUE(chooseEntry(combo, index)); }
    QStringList messages() const
    {
        QStringList texts;
        for (const RecordingPrompts::Box &box : prompts.boxes)
            texts << box.text;
        return texts;
    }

    // A picture of every page (offscreen, and under Xvfb with the CJK font).
    void screenshots(const QString &name) { screenshots(window, window->pageControl(), name); }
    static void screenshots(QWidget *editor, QTabWidget *pages, const QString &name)
    {
        QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
        const QString prefix =
            QStringLiteral(OV_SCREENSHOT_DIR "/") + name + u'-' + QGuiApplication::platformName();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QTest::qWait(10);
            EXPECT_TRUE(editor->grab().save(prefix + u'-' + pages->tabText(i) + QStringLiteral(".png")));
        }
    }

    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    QTemporaryDir keys;
    RecordingPrompts prompts;
    RecordingFileChooser files;
    RunStateGuard cleanRunState;
    RecordingConsole console;
    QPointer<Window> window;
};
