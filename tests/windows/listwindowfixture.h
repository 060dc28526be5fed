#pragma once

// What the tests of the two article list windows share: a program folder with both databases, a console
// that records what the lists ask of it, the rows a window shows, clicks on its grid and screenshots.
#include "engine/data/tdm.h"
#include "support/installers.h"
#include "support/itemclicks.h"
#include "support/modaldialogs.h"
#include "support/printers.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/recordingconsole.h"
#include "support/rows.h"
#include "windows/listrows.h"
#include "windows/lists/articlelistwindow.h"
#include "windows/lists/articlerowsmodel.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class ListWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static QSqlDatabase data() { return DM->FconnData(); }

    void insert(
        int count, const std::function<ListRow(int)> &make = [](int) { return ListRow(); })
    {
        ASSERT_TRUE(insertListRows(data(), count, make));
    }

    void addPlan(const QString &name)
    {
        ASSERT_TRUE(insertTestRow(DM->FConnbase(), QStringLiteral("plan"), {{QStringLiteral("name"), name}}));
    }

    // A window made, shown and activated as the menu does it, but not modal, so the test drives it itself.
    template <typename Window> std::unique_ptr<Window> open()
    {
        auto window = std::make_unique<Window>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Active, as the user finds it: focus and the keys of the edits work as there.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
        return window;
    }

    static QTableView *grid(QWidget *window) { return child<QTableView>(window, "D_list"); }

    // The ids of the rows the window shows, top to bottom.
    static QList<qint64> shownIds(ArticleListWindow &window)
    {
        ArticleRowsModel *model = window.rows().model();
        while (model->canFetchMore())
            model->fetchMore();
        QList<qint64> ids;
        for (int row = 0; row < model->rowCount(); ++row)
            ids.append(window.rows().idAt(row));
        return ids;
    }

    // The cell of a field in a row of the grid.
    static QModelIndex cell(ArticleListWindow &window, int row, const QString &field)
    {
        const ArticleRowsModel *model = window.rows().model();
        return model->index(row, model->columnOf(field));
    }

    static void clickRow(ArticleListWindow &window, int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTableView *view = grid(&window);
        view->scrollTo(cell(window, row, QStringLiteral("title")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->visualRect(cell(window, row, QStringLiteral("title"))).center());
    }

    qint64 countWhere(const QString &condition) const
    {
        return folder.value(folder.dataDb(), QStringLiteral("select count(*) from list where ") + condition)
            .toLongLong();
    }

    static void screenshot(QWidget *window, const QString &name)
    {
        QDir().mkpath(QStringLiteral(OV_SCREENSHOT_DIR));
        window->grab().save(QStringLiteral(OV_SCREENSHOT_DIR "/") + name + u'-' +
                            QGuiApplication::platformName() + QStringLiteral(".png"));
    }

    // The ids from..to counting down.
    static QList<qint64> idsDown(qint64 from, qint64 to)
    {
        QList<qint64> ids;
        for (qint64 id = from; id >= to; --id)
            ids.append(id);
        return ids;
    }

    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    RecordingConsole console;
};
