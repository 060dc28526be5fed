#pragma once

// The collection-rule editor on a program folder of its own, driven with real clicks and keys: what the
// tests of its pages share.

#include "engine/data/settings.h"
#include "engine/platform/runstate.h"
#include "engine/text/json.h"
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
#include "windows/rulecj/frm_pz_cj.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

class CjEditorFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        delete window;
        CloseHelp();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BaseSettings = TRDATABASE();
    }

    static QString quoted(const QString &text)
    {
        return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
    }

    void open()
    {
        delete window;
        window = new TFrm_pz_cj;
        ASSERT_TRUE(window->openRules());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow(); // an X server without a window manager activates nothing itself
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->tree()->expandAll();
    }
    template <typename T> T *field(const char *name) { return child<T>(window, name); }
    QPlainTextEdit *memo(const char *name) { return field<QPlainTextEdit>(name); }
    QString stored(const char *column, int id = 5) const
    {
        return folder
            .value(folder.baseDb(),
                   QStringLiteral("select %1 from rule_c where id=%2").arg(QLatin1String(column)).arg(id))
            .toString();
    }
    Json storedConfigs(int id = 5) const
    {
        Json configs;
        JsonText::parse(stored("configs", id), &configs);
        return configs;
    }
    // The page configuration as stored in the row.
    Json storedPages(int id = 5) const
    {
        Json pages;
        JsonText::parse(JsonText::readText(storedConfigs(id), "pageconfig"), &pages);
        return pages;
    }
    void showRule(const QString &id)
    {
        clickCell(window->tree(), window->tree()->indexFromItem(FindTreeNodeById(id, window->tree())));
    }
    void showPage(const char *tabs, const QString &caption)
    {
        auto *control = field<QTabWidget>(tabs);
        for (int i = 0; i < control->count(); ++i)
            if (control->tabText(i) == caption)
                control->setCurrentIndex(i);
    }
    void retype(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }
    // Leaves the field as the user does, with Tab, and lets its queued exit answer run.
    void leave(QWidget *edit)
    {
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::qWait(20);
    }
    void clickItem(QListWidget *list, int row) { clickCell(list, list->model()->index(row, 0)); }
    QStringList texts(QListWidget *list) const
    {
        QStringList items;
        for (int row = 0; row < list->count(); ++row)
            items.append(list->item(row)->text());
        return items;
    }
    // The texts of the boxes shown since the last call.
    QStringList newBoxes()
    {
        QStringList shown;
        for (qsizetype i = m_boxesSeen; i < prompts.boxes.size(); ++i)
            shown.append(prompts.boxes[i].text);
        m_boxesSeen = prompts.boxes.size();
        return shown;
    }

    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    RunStateGuard cleanRunState;
    RecordingConsole console;
    QPointer<TFrm_pz_cj> window;

private:
    qsizetype m_boxesSeen = 0;
};
