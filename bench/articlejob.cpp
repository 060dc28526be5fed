// Loading one article job (its list row, the plan and the plan's three rules) from real SQLite files:
// microseconds per job, as the article run does once per article.
#include "engine/data/articlejob.h"
#include "engine/data/tdm.h"
#include "support/programfolder.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

// Values bind by position: values.at(0) fills the first question mark, so the list must follow the
// order of the marks.
bool run(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}

// The rows are inserted once, before the loop; only the loop is timed, so making the databases
// stays out of the figure.
void loadArticle(benchmark::State &state)
{
    // QCoreApplication keeps a reference to argc, so argc must outlive it.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const TestProgramFolder folder(TestProgramFolder::WithDataModule);
    if (!folder.isValid()) {
        state.SkipWithError("no databases");
        return;
    }
    const QSqlDatabase base = DM->FConnbase();
    // In the raw string \r\n stays a JSON escape; the synonym list below holds real line breaks.
    run(base,
        QStringLiteral("insert into rule_c (id,name,Urllist,RLlist,configs) values (1,'c','http://s.test/',"
                       "'<a href=\"<%fileid%>\">',?)"),
        {QStringLiteral(
            R"({"useragents":"a\r\nb","pageconfig":"{\"内容页\":{\"items\":{\"正文\":null}}}"})")});
    run(base, QStringLiteral("insert into rule_key (id,name,synword,usenum) values (1,'k',?,3)"),
        {QStringLiteral("a=b\r\nc=d\r\ne=f\r\ng=h\r\ni=j")});
    run(base, QStringLiteral(
                  "insert into rule_post (id,name,URLpost,ptitle,pcontent,paralistvalue) values "
                  "(1,'p','http://s.test/post','title','body','<@fid@>2<@/fid@><@typeid@>3<@/typeid@>')"));
    // Ids link the rows: list row 1 names plan 1, whose rulecj, rulemg and rulepost each hold 1,
    // the id of the three rules above.
    run(base, QStringLiteral("insert into plan (id,name,rulecj,rulemg,rulepost,logs,configs) values "
                             "(1,'plan',1,1,1,'{\"use\":true}','{\"plandelaymax\":60}')"));
    run(DM->FconnData(),
        QStringLiteral("insert into list (id,planid,title,link) values (1,1,'t','http://s.test/1')"));
    for (auto _ : state) {
        // New objects each round, so no job starts with data left by the one before.
        TRDataFile job;
        TRDataPlan plan;
        if (!LoadArticle(job, plan, QStringLiteral("1"))) {
            state.SkipWithError(job.errmsg.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(job.postparas.size());
    }
}

} // namespace

BENCHMARK(loadArticle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
