// The collection-rule editor: opening it on a rule with 50 collection pages and 200 data items against
// opening it on an empty rule (time to the first paint), switching between two such rules (the End routine
// of one, the load of the other), opening it on 1,000 rules in 50 groups, and selecting a cleaning group of
// 2,000 rules until its grid is filled and painted.
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/rules/pageconfig.h"
#include "engine/text/json.h"
#include "support/programfolder.h"
#include "windows/rulecj/frm_pz_cj.h"

#include "bench/windowbench.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

#include <memory>

namespace {

// Measures the collection-rule editor window against a temporary program folder filled with large
// and empty rules. The text builders make the stored rule texts once, insertRule writes the rows,
// and makeFolder wraps all inserts in one transaction and gives back null if a step fails. The
// benchmarks then set BaseSettings.reccj before constructing a TFrm_pz_cj and calling openRules on
// it, and report their own clock readings, so that building the folder and closing the window stay
// out of the figures. Each one also checks that the window opened, and skips itself with an error
// otherwise.
constexpr int BigRule = 1;
constexpr int OtherBigRule = 2;
constexpr int EmptyRule = 3;

// The configuration is composed with the PageConfig writers instead of a fixed text. 50 pages of 4
// items give the 200 data items, each with a distinct name such as 数据项49_3.
QString bigConfigs()
{
    QList<TPageDef> pages;
    for (int p = 0; p < 50; ++p) {
        TPageDef page;
        page.name = QStringLiteral("页面%1").arg(p);
        page.rule = QStringLiteral("<a class=\"next\" href=\"<%fileid%>\">下一页</a>");
        page.urlrule = QStringLiteral("<%fileid%>");
        for (int i = 0; i < 4; ++i) {
            TPageItem item;
            item.name = QStringLiteral("数据项%1_%2").arg(p).arg(i);
            item.rule = QStringLiteral("<div class=\"content\"><%content%></div><%var%><div class=\"foot\">");
            item.zlgroup = QStringLiteral("默认整理");
            // Items 0 and 2 of a page are global, 1 and 3 are not, so each kind makes up 100 of
            // the 200.
            item.isglobal = i % 2 == 0;
            page.items.append(item);
        }
        pages.append(page);
    }
    QList<TListPage> levels(5);
    for (int l = 0; l < levels.size(); ++l) {
        levels[l].name = QStringLiteral("层%1").arg(l);
        levels[l].fx = QStringLiteral("<a href=\"<%fileid%>\"><%title%></a>");
    }
    return PageConfig::WriteRuleConfigs(true, false, PageConfig::WriteListPages(levels),
                                        QStringLiteral("Agent/1\r\nAgent/2"), PageConfig::WritePages(pages));
}

// Two cleaning groups: "大组" with 2,000 rules, "小组" with one.
QString bigCleaningGroups()
{
    // The body starts with one separator and each rule brings its own closing one, so 2,000 rules
    // stand between 2,001 separators. Nothing follows the <%=%> of a rule, which leaves its
    // replacement empty.
    QString body = QStringLiteral("<%~%>");
    for (int i = 0; i < 2000; ++i)
        body += QStringLiteral("<div class=\"ad%1\"><%var%></div><%=%><%~%>").arg(i);
    // The groups stand in the same order as the names insertRule writes to zhengliname;
    // BM_SelectCleaningGroup relies on the large one being row 0 and the small one row 1.
    return QStringLiteral("<@大组@>") + body +
           QStringLiteral("<@/大组@>\r\n<@小组@><%~%>a<%=%>b<%~%><@/小组@>");
}

bool insertRule(QSqlDatabase &db, int id, int group, const QString &configs,
                const QString &cleaning = QString())
{
    QSqlQuery insert(db);
    // char(13,10) lets SQLite put the CR LF between the two group names and between the two
    // attributes. Both group names are written for every rule, even when no cleaning text is
    // passed.
    insert.prepare(
        QStringLiteral("insert into rule_c(id,name,g_id,Urllist,RLlisttitle,configs,zhengliname,"
                       "zhengliitem,urlattr) values(:id,:name,:g,'http://a.example/list',:rule,"
                       ":configs,'大组'||char(13,10)||'小组',:groups,'href'||char(13,10)||'src')"));
    insert.bindValue(QStringLiteral(":groups"), cleaning);
    insert.bindValue(QStringLiteral(":id"), id);
    insert.bindValue(QStringLiteral(":name"), QStringLiteral("规则%1").arg(id));
    insert.bindValue(QStringLiteral(":g"), group);
    insert.bindValue(QStringLiteral(":rule"),
                     QStringLiteral("<li><a href=\"<%fileid%>\"><%title%></a></li>"));
    insert.bindValue(QStringLiteral(":configs"), configs);
    return insert.exec();
}

// A program folder with the three rules, and rules 1000.. in 50 groups when many is set.
std::unique_ptr<TestProgramFolder> makeFolder(bool many)
{
    auto folder = std::make_unique<TestProgramFolder>(TestProgramFolder::WithDataModule);
    QSqlDatabase db = DM->FConnbase();
    // From here on ok guards every step: after the first failure the remaining inserts and the
    // commit are skipped. The single transaction also spares the 1,000 extra rules a commit each.
    bool ok = folder->isValid() && db.transaction();
    QSqlQuery groups(db);
    for (int g = 1; ok && g <= 50; ++g)
        ok = groups.exec(
            QStringLiteral("insert into glist(g_id,g_name,g_type) values(%1,'分组%1','cj')").arg(g));
    const QString big = bigConfigs();
    const QString cleaning = bigCleaningGroups();
    // Both big rules get identical texts, so a switch in either direction loads the same amount of
    // data.
    ok = ok && insertRule(db, BigRule, 1, big, cleaning) && insertRule(db, OtherBigRule, 2, big, cleaning) &&
         insertRule(db, EmptyRule, 3, QString());
    // 1 + i % 50 deals the rules out in turn: i = 0 goes to group 1, 49 to group 50, 50 to group 1
    // again, 20 rules to a group. Ids 1000 to 1999 stay clear of the three fixed rules.
    for (int i = 0; ok && many && i < 1000; ++i)
        ok = insertRule(db, 1000 + i, 1 + i % 50, QString());
    ok = ok && db.commit();
    return ok ? std::move(folder) : nullptr;
}

void BM_OpenOnRule(benchmark::State &state)
{
    const std::unique_ptr<TestProgramFolder> folder = makeFolder(state.range(1) != 0);
    if (!folder) {
        state.SkipWithError("could not build ov.sdb");
        return;
    }
    for (auto _ : state) {
        BaseSettings.reccj = int(state.range(0));
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<TFrm_pz_cj>();
        // The filter is installed before the window is shown so that the first paint cannot be
        // missed.
        PaintWatcher watcher;
        window->installEventFilter(&watcher);
        if (!window->openRules()) {
            state.SkipWithError("the editor did not open");
            return;
        }
        window->show();
        while (!watcher.painted)
            QCoreApplication::processEvents();
        // Taken before reject, so closing the window is not part of the time.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        window->reject();
    }
}

// A fresh folder with the editor shown on the big rule; false, with the benchmark skipped, when either fails.
struct ShownEditor
{
    std::unique_ptr<TestProgramFolder> folder;
    std::unique_ptr<TFrm_pz_cj> window; // after the folder: closed before the folder goes
};
// On false the skip has already been reported and the caller only has to return. The editor may
// then hold a folder without a window.
bool showBigRule(benchmark::State &state, ShownEditor &editor)
{
    editor.folder = makeFolder(false);
    if (!editor.folder) {
        state.SkipWithError("could not build ov.sdb");
        return false;
    }
    BaseSettings.reccj = BigRule;
    editor.window = std::make_unique<TFrm_pz_cj>();
    if (!editor.window->openRules()) {
        state.SkipWithError("the editor did not open");
        return false;
    }
    editor.window->show();
    return true;
}

void BM_SwitchBetweenRules(benchmark::State &state)
{
    ShownEditor editor;
    if (!showBigRule(state, editor))
        return;
    TFrm_pz_cj &window = *editor.window;
    // Handles the events left over from opening, so that they do not count towards the first
    // switch.
    QCoreApplication::processEvents();
    int next = OtherBigRule;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The id is compared as well as the result, so a call that reports success but leaves the
        // old rule shown ends the benchmark.
        if (!window.showItem(QString::number(next)) || window.shownId() != QString::number(next)) {
            state.SkipWithError("the switch was refused");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // The window opens on rule 1, so the targets run 2, 1, 2 and so on, and no iteration asks
        // for the rule already shown.
        next = next == BigRule ? OtherBigRule : BigRule;
    }
    window.reject();
}

void BM_SelectCleaningGroup(benchmark::State &state)
{
    ShownEditor editor;
    if (!showBigRule(state, editor))
        return;
    TFrm_pz_cj &window = *editor.window;
    // The cleaning page must be the current tab, because Qt does not paint a grid on a hidden
    // page.
    window.pageControl()->setCurrentWidget(window.page(CjPage::Cleaning));
    auto *groups = window.findChild<QListWidget *>(QStringLiteral("Lzlnames"));
    auto *grid = window.findChild<QTableView *>(QStringLiteral("zlitems"));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Going to the small group first, outside the clock, makes the timed selection a real
        // change; a list widget sends no signal when its current row is set again.
        groups->setCurrentRow(1);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        groups->setCurrentRow(0);
        // repaint draws at once, where update would only queue the painting and leave it out of
        // the time.
        grid->viewport()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (grid->model()->rowCount() != 2000) {
            state.SkipWithError("the grid was not filled");
            return;
        }
    }
    window.reject();
}

} // namespace

// Arguments: the rule shown, whether the tree holds 1,000 more rules in 50 groups.
BENCHMARK(BM_OpenOnRule)
    ->Args({EmptyRule, 0})
    ->Args({BigRule, 0})
    ->Args({BigRule, 1})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchBetweenRules)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectCleaningGroup)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
