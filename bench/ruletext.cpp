// Rule texts: export and re-import of a collection rule whose page configuration holds 100 collection pages
// with their data items, and of a rule with one 5 MB column, against decoding the same blocks plus one INSERT
// of the same values in the same run (goal: the import at most 3 times that). Each round trip must give every
// column back byte for byte. And a 50 MB text with 10,000 unclosed "[name]" against a 1 MB text of the same
// make: time per MB (goal: within 2 times).
#include "engine/rules/ruletext.h"
#include "engine/text/encoding.h"
#include "engine/text/json.h"
#include "support/programfolder.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// BENCHMARK_MAIN makes no Qt application, yet Qt needs one to load its SQL drivers, so the first
// Fixture creates it here. argc is static because QCoreApplication keeps a reference to it for its
// whole life.
QCoreApplication &application()
{
    static int argc = 0;
    static QCoreApplication app(argc, nullptr);
    return app;
}

// Makes 100 pages of 12 items, 1,200 items in all. Item 3, for example, gets class f3, isimg true
// and cutlen 30. Only the numbered place marker is filled by arg; the rule markers such as content
// and var have no digit after their percent sign and stay as they are.
QString pageConfig()
{
    Json pages = Json::object();
    for (int page = 0; page < 100; ++page) {
        Json items = Json::object();
        for (int item = 0; item < 12; ++item)
            items[QStringLiteral("数据项%1").arg(item).toStdString()] = {
                {"rule",
                 QStringLiteral("<div class=\"f%1\"><%content%></div>\r\n<%var%>").arg(item).toStdString()},
                {"itemglz", "前置整理"},
                {"isimg", item % 3 == 0},
                {"cutlen", item * 10}};
        pages[QStringLiteral("采集页%1").arg(page).toStdString()] = {
            {"pageurl", QStringLiteral("http://site.test/p%1/<%fileid%>.html").arg(page).toStdString()},
            {"items", items}};
    }
    return JsonText::write(pages);
}

// Holds one rule in three forms: the values given, the record the database made of them and the
// exported text. The constructor leaves rule_c empty, so an import starts from a clean table. The
// connection name is fixed, so only one Fixture may exist at a time.
struct Fixture
{
    TestProgramFolder folder;
    QSqlDatabase db;
    // Read back after the insert, so it also holds the columns the caller gave no value for, with
    // whatever the table put in them.
    QSqlRecord original;
    QString text;

    explicit Fixture(const QVariantMap &values)
    {
        // Must run before addDatabase, which loads the SQLite driver.
        application();
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(folder.baseDb());
        db.open();
        QSqlQuery query(db);
        // With the table emptied first, the only row the later select can find is the one inserted
        // here.
        query.exec(QStringLiteral("delete from rule_c"));
        QStringList columns, marks;
        for (auto it = values.begin(); it != values.end(); ++it) {
            columns << it.key();
            marks << QStringLiteral("?");
        }
        query.prepare(
            QStringLiteral("insert into rule_c(%1) values(%2)").arg(columns.join(u','), marks.join(u',')));
        // Binding is by position. This loop walks the map in the same key order as the one that
        // collected the column names, so each value meets its own column.
        for (const QVariant &value : values)
            query.addBindValue(value);
        query.exec();
        query.exec(QStringLiteral("select * from rule_c"));
        query.next();
        // The record keeps its own copy of the values, so it stays usable after the delete below.
        original = query.record();
        text = ExportRuleText(original, QStringLiteral("cj")).trimmed();
        query.exec(QStringLiteral("delete from rule_c"));
    }
    ~Fixture()
    {
        db.close();
        // removeDatabase expects that no handle to the connection is left, so the member is reset
        // to an empty one first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }

    // Looks the imported rule up by its id and compares it with the original column by column.
    // Column 0 and g_id are left out, as the import is given its group by the caller. Values are
    // compared as UTF-8 text, so a null and an empty string count as equal. A missing row counts
    // as a difference.
    bool sameAsOriginal(const QString &id)
    {
        QSqlQuery query(db);
        query.exec(QStringLiteral("select * from rule_c where id=") + QString::number(id.toLongLong()));
        if (!query.next())
            return false;
        const QSqlRecord copy = query.record();
        for (int i = 1; i < original.count(); ++i)
            if (original.fieldName(i) != QLatin1String("g_id") &&
                copy.value(i).toString().toUtf8() != original.value(i).toString().toUtf8())
                return false;
        return true;
    }
};

// Runs the import and the baseline in turn within each iteration, so both meet the same machine
// conditions. The time the library itself reports covers both halves, the check and the deletes;
// the figures to read are the counters, which come from the two clocks kept here.
void roundTrip(benchmark::State &state, Fixture &fixture)
{
    // The blocks of the text, encoded once: the baseline decodes them as the import does.
    QStringList blocks;
    // Starts at 1, as the column list below does, so blocks and columns stay in step and column 0
    // is left to the database.
    for (int i = 1; i < fixture.original.count(); ++i)
        blocks << Base64EncodeUtf8(fixture.original.value(i).toString());
    QStringList columns, marks;
    for (int i = 1; i < fixture.original.count(); ++i) {
        columns << fixture.original.fieldName(i);
        marks << QStringLiteral("?");
    }
    const QString insert =
        QStringLiteral("insert into rule_c(%1) values(%2)").arg(columns.join(u','), marks.join(u','));

    Clock::duration ours{}, bare{};
    QSqlQuery clear(fixture.db);
    for (auto _ : state) {
        const auto start = Clock::now();
        const RuleTextImportResult result = ImportRuleText(
            fixture.db, {.text = fixture.text, .kind = QStringLiteral("cj"), .groupId = QStringLiteral("1")});
        // The clock stops before the comparison, so checking the columns doesn't count as import
        // time.
        ours += Clock::now() - start;
        if (result.outcome != RuleTextImportResult::Written || !fixture.sameAsOriginal(result.id)) {
            state.SkipWithError("the round trip changed the rule");
            return;
        }
        // Empties the table outside both timed parts, so the baseline also inserts into an empty
        // one.
        clear.exec(QStringLiteral("delete from rule_c"));

        const auto middle = Clock::now();
        QVariantList values;
        // Relies on every block decoding, which holds because they were encoded above from the
        // columns' own text.
        for (const QString &block : blocks)
            values << *Base64DecodeUtf8Strict(block);
        // The commit falls inside the timed part, so the baseline pays for writing to disk as well
        // as for the insert.
        fixture.db.transaction();
        QSqlQuery query(fixture.db);
        query.prepare(insert);
        for (const QVariant &value : values)
            query.addBindValue(value);
        query.exec();
        fixture.db.commit();
        bare += Clock::now() - middle;
        clear.exec(QStringLiteral("delete from rule_c"));
    }
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double bareSeconds = std::chrono::duration<double>(bare).count();
    state.counters["text_MB"] = double(fixture.text.toUtf8().size()) / 1e6;
    state.counters["import_ms"] = oursSeconds * 1e3 / double(state.iterations());
    state.counters["decode_insert_ms"] = bareSeconds * 1e3 / double(state.iterations());
    // An import of 30 ms against a baseline of 12 ms gives 2.5, within the goal of 3.
    state.counters["ratio"] = oursSeconds / bareSeconds;
}

void BM_PageConfigOf100Pages(benchmark::State &state)
{
    // The page configuration goes in as a string inside another JSON object, so its quotes are
    // escaped a second time. This makes the column longer than the text pageConfig returns.
    Fixture fixture(
        {{QStringLiteral("name"), QStringLiteral("百页规则")},
         {QStringLiteral("Urllist"), QStringLiteral("http://site.test/list_<%s=1,1,100,1,1%>.html")},
         {QStringLiteral("RLlist"), QStringLiteral("<ul class=\"list\"><%content%></ul>")},
         {QStringLiteral("configs"),
          JsonText::write(Json{{"pageconfig", pageConfig().toStdString()}, {"useragents", "a"}})}});
    roundTrip(state, fixture);
}
BENCHMARK(BM_PageConfigOf100Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneColumnOf5MB(benchmark::State &state)
{
    QString big;
    // The limit counts UTF-8 bytes, not characters: a line with a five-digit number has 44
    // characters but takes 72 bytes, so about 70,000 lines are needed. The building happens before
    // any timing.
    for (int i = 0; big.toUtf8().size() < 5 * 1000 * 1000; ++i)
        big += QStringLiteral("第%1行：规则中的一段很长的文字 with ASCII too <%var%>\r\n").arg(i);
    Fixture fixture({{QStringLiteral("name"), QStringLiteral("大列")}, {QStringLiteral("zhengliitem"), big}});
    roundTrip(state, fixture);
}
BENCHMARK(BM_OneColumnOf5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// A text of the given size with one unclosed "[name]" every 5,000 bytes or so: refused without a name.
void BM_UnclosedNames(benchmark::State &state)
{
    // Megabytes here are UTF-16 bytes, two to a character, hence the 500,000 characters per
    // megabyte below.
    const qsizetype megabytes = state.range(0);
    Fixture fixture({{QStringLiteral("name"), QStringLiteral("x")}});
    // Everything a real export puts before its first name block, so the text starts as a genuine
    // rule text does.
    const QString header = fixture.text.left(fixture.text.indexOf(QLatin1String("[name]")));
    // 6 characters of opening and 2,494 of filler make 2,500. That gives about 200 openings in 1
    // MB and 10,000 in 50 MB, none of them closed.
    const QString piece = QStringLiteral("[name]") + QString(2494, u'x'); // 5,000 bytes in UTF-16
    QString text = header;
    text.reserve(megabytes * 500 * 1000 + header.size());
    while (text.size() < megabytes * 500 * 1000)
        text += piece;
    for (auto _ : state) {
        const RuleTextImportResult result = ImportRuleText(
            fixture.db, {.text = text, .kind = QStringLiteral("cj"), .groupId = QStringLiteral("1")});
        // Any other outcome would mean a different path was being timed, so the run stops with an
        // error instead of reporting a speed.
        if (result.outcome != RuleTextImportResult::Invalid) {
            state.SkipWithError("the text was not refused");
            return;
        }
    }
    state.counters["openings"] = double(text.count(QLatin1String("[name]")));
    state.SetBytesProcessed(qint64(text.size()) * 2 * state.iterations());
}
// The two sizes are compared by bytes per second. Linear work gives the same rate for both, while
// a search to the end of the text from every opening would make the larger one about 50 times
// slower per megabyte.
BENCHMARK(BM_UnclosedNames)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
