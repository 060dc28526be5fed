/*
 * Turns one article filter into SQL, runs it and hands the open query to the rows model. Pages are
 * found by the ids at the edges of the shown rows, not by offsets, and m_page only tracks the
 * number. The last statement that succeeded is kept in m_shown, so refresh can repeat it after a
 * change. Marks and deletions run per id in one transaction, after which the model is updated or
 * the rows are read again. A vacuum has to release the shown rows first.
 */
#include "windows/lists/articlelistquery.h"

#include "engine/data/sqlfold.h"
#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "engine/text/collation.h"
#include "engine/text/text.h"
#include "windows/lists/articlerowsmodel.h"

#include <QSqlQuery>

#include <algorithm>

namespace {
// The columns the windows show or page by; paras and the hashes can be large or are of no use here.
const QString Columns = QStringLiteral("id,planid,title,link,chkflag,errflag,actionflag,postflag,posttime");
// The same form SQLite's date() returns, so that the comparisons in whereOf work as text.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// Always true, so that run can chain it between prepare and exec.
bool bindAll(QSqlQuery &query, const QVariantMap &values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        query.bindValue(it.key(), it.value());
    return true;
}

// Prepare has to come first, since values can only be bound to a prepared statement. On success
// the query stands before its first row.
bool run(QSqlQuery &query, const ListStatement &statement)
{
    return query.prepare(statement.sql) && bindAll(query, statement.values) && query.exec();
}

// The SQL of each column the user may change, so that no column name is ever taken from outside.
QString updateOf(const QString &field)
{
    static const QHash<QString, QString> updates = {
        {QStringLiteral("title"), QStringLiteral("update list set title=:value where id=:id")},
        {QStringLiteral("link"), QStringLiteral("update list set link=:value where id=:id")},
        {QStringLiteral("actionflag"), QStringLiteral("update list set actionflag=:value where id=:id")},
    };
    // An unknown field gives an empty string, which writeField takes as a refusal.
    return updates.value(field);
}

// Runs one statement for every id inside one transaction; a row whose statement fails is skipped. Returns
// the ids it changed; none when the transaction could not be begun or committed.
QList<qint64> runForEachId(QSqlDatabase db, const QString &sql, const QVariantMap &values,
                           const QList<qint64> &ids)
{
    if (ids.isEmpty() || !db.transaction())
        return {};
    QSqlQuery query(db);
    QList<qint64> changed;
    if (query.prepare(sql)) {
        for (const qint64 id : ids) {
            bindAll(query, values);
            query.bindValue(QStringLiteral(":id"), id);
            // SQLite counts a matched row even when its value stays the same, so zero means the id
            // is no longer in the table.
            if (query.exec() && query.numRowsAffected() > 0)
                changed.append(id);
        }
    }
    // Resets the statement so that it is no longer active when the transaction commits.
    query.finish();
    // A failed commit undoes every row, so no id may be reported as changed.
    if (!db.commit()) {
        db.rollback();
        return {};
    }
    return changed;
}
} // namespace

// The connection is asked for anew at each use through dataDb. The model's writer keeps this
// pointer, so the object must stay at its address while the model lives.
ArticleListQuery::ArticleListQuery(std::function<QSqlDatabase()> dataDb, bool published)
    : m_dataDb(std::move(dataDb)), m_model(std::make_unique<ArticleRowsModel>())
{
    m_filter.published = published;
    m_model->setWriter([this](qint64 id, const QString &field, const QVariant &value) {
        return writeField(id, field, value);
    });
}

ArticleListQuery::~ArticleListQuery() = default;

// The postflag condition is always there, so each further one can simply start with " and". An
// unset optional adds nothing, while one set to false or 0 does add its condition. For a filter
// with just the keyword "50%", the clause tests postflag and the title, and :keyword is bound to
// "%50\%%".
ListStatement ArticleListQuery::whereOf(const ArticleFilter &filter)
{
    ListStatement where{QStringLiteral(" where postflag=:postflag"),
                        {{QStringLiteral(":postflag"), filter.published ? 1 : 0}}};
    const auto add = [&](const QString &condition, const QString &name, const QVariant &value) {
        where.sql += condition;
        // An empty name marks a condition without a value to bind.
        if (!name.isEmpty())
            where.values.insert(name, value);
    };
    if (filter.planId)
        add(QStringLiteral(" and planid=:planid"), QStringLiteral(":planid"), *filter.planId);
    if (filter.actionFlag)
        add(QStringLiteral(" and actionflag=:actionflag"), QStringLiteral(":actionflag"),
            *filter.actionFlag ? 1 : 0);
    if (filter.errFlag)
        add(QStringLiteral(" and errflag=:errflag"), QStringLiteral(":errflag"), *filter.errFlag);
    if (filter.sensitiveOnly)
        add(QStringLiteral(" and chkflag=1"), QString(), QVariant());
    // The range counts only when both ends are set. Both days are included whole, because date()
    // cuts the time off posttime; a posttime that SQLite cannot read as a date gives null and
    // never matches.
    if (filter.postedFrom && filter.postedTo) {
        add(QStringLiteral(" and date(:postedfrom)<=date(posttime)"), QStringLiteral(":postedfrom"),
            filter.postedFrom->toString(DateFormat));
        add(QStringLiteral(" and date(:postedto)>=date(posttime)"), QStringLiteral(":postedto"),
            filter.postedTo->toString(DateFormat));
    }
    // Both sides are lowered before they are compared. The SQL function ovlower must be present on
    // the connection, so show and countUpTo call InstallLowerFunction whenever a keyword is set.
    if (!filter.keyword.isEmpty())
        add(QStringLiteral(" and ovlower(title) like :keyword escape '\\'"), QStringLiteral(":keyword"),
            containsPattern(filter.keyword.toLower()));
    return where;
}

// Makes the keyword match literally anywhere in the title: "a_b" becomes "%a\_b%". The backslash
// is escaped too, as it is the escape character named in whereOf.
QString ArticleListQuery::containsPattern(const QString &keyword)
{
    QString pattern = QStringLiteral("%");
    for (const QChar c : keyword) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}

// The tail follows the filter's conditions, so it may add more of them before its order and limit.
// Its placeholders need names that whereOf does not use, or the extra values would replace the
// filter's.
ListStatement ArticleListQuery::pageStatement(const QString &tail, const QVariantMap &extra) const
{
    ListStatement statement = whereOf(m_filter);
    statement.sql = QStringLiteral("select ") + Columns + QStringLiteral(" from list") + statement.sql + tail;
    statement.values.insert(extra);
    return statement;
}

// On failure the model and m_shown keep what they had, so the window goes on showing the earlier
// rows.
bool ArticleListQuery::show(const ListStatement &statement)
{
    const QSqlDatabase db = m_dataDb();
    if (!m_filter.keyword.isEmpty() && !InstallLowerFunction(db))
        return false;
    QSqlQuery query(db);
    if (!run(query, statement))
        return false;
    // The model takes over the open query, which stays active on the connection until releaseRows
    // or the next show replaces it.
    m_model->showRows(std::move(query));
    m_shown = statement;
    return true;
}

// Replaces the whole filter, including the published flag given to the constructor, and keeps it
// even when the page cannot be read.
bool ArticleListQuery::setFilter(const ArticleFilter &filter)
{
    m_filter = filter;
    return firstPage();
}

// Drops every other condition but stays on the published or unpublished side. A keyword shows all
// its matches without a limit; a blank one goes back to the first page of the unfiltered list.
bool ArticleListQuery::search(const QString &keyword)
{
    const QString trimmed = keyword.trimmed();
    const bool published = m_filter.published;
    m_filter = ArticleFilter();
    m_filter.published = published;
    m_filter.keyword = trimmed;
    m_page = 1;
    if (trimmed.isEmpty())
        return firstPage();
    return show(pageStatement(QStringLiteral(" order by id desc")));
}

bool ArticleListQuery::firstPage()
{
    m_page = 1;
    return show(pageStatement(QStringLiteral(" order by id desc limit :pagesize"),
                              {{QStringLiteral(":pagesize"), PageSize}}));
}

// Repeats the same statement with the same edge values, so the user stays on the page. Before
// anything was shown, or after close, there is nothing to repeat.
bool ArticleListQuery::refresh()
{
    if (m_shown.sql.isEmpty())
        return firstPage();
    return show(m_shown);
}

// Gives the number of matching rows, or at most cap when one is set. A failed query gives nullopt,
// so callers can tell it from an empty list.
std::optional<qint64> ArticleListQuery::countUpTo(std::optional<qint64> cap) const
{
    const ListStatement where = whereOf(m_filter);
    ListStatement statement{QStringLiteral("select count(*) from list") + where.sql, where.values};
    if (cap) {
        // Counting stops where the answer cannot change any more, so that paging near the newest rows
        // costs the same on a million rows as on a thousand.
        statement.sql = QStringLiteral("select count(*) from (select 1 from list") + where.sql +
                        QStringLiteral(" limit :cap)");
        statement.values.insert(QStringLiteral(":cap"), *cap);
    }
    const QSqlDatabase db = m_dataDb();
    if (!m_filter.keyword.isEmpty() && !InstallLowerFunction(db))
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run(query, statement) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<qint64> ArticleListQuery::count() const
{
    return countUpTo(std::nullopt);
}

// With a PageSize of 100 on page 2, shownUpTo is 200 and counting stops at 201. A result of 201
// proves there is a page 3; 200 or less means there is none.
bool ArticleListQuery::nextPage()
{
    // pages = count / PageSize rounded up; only whether the count reaches past this page matters here.
    const qint64 shownUpTo = qint64(m_page) * PageSize;
    const std::optional<qint64> rows = countUpTo(shownUpTo + 1);
    if (!rows)
        return false;
    if (*rows == 0)
        return refresh();
    // The rows have shrunk to one page, so the page number goes back to 1 as well.
    if (*rows <= PageSize)
        return firstPage();
    if (*rows <= shownUpTo) // this page is the last one already
        return refresh();
    // The last row read so far: a long search result is read as it is scrolled, never all at once here.
    const qint64 lastId = m_model->rowCount() > 0 ? idAt(m_model->rowCount() - 1) : 1;
    // Continuing below the last id, not at an offset, keeps rows from repeating or being skipped
    // when newer ones were added meanwhile.
    if (!show(pageStatement(QStringLiteral(" and id<:edge order by id desc limit :pagesize"),
                            {{QStringLiteral(":edge"), lastId}, {QStringLiteral(":pagesize"), PageSize}})))
        return false;
    // Counted only after the page was shown, so a failure leaves number and rows in step.
    ++m_page;
    return true;
}

bool ArticleListQuery::previousPage()
{
    if (m_page <= 2)
        return firstPage();
    const qint64 firstId = m_model->rowCount() > 0 ? idAt(0) : 1;
    // If the page starts at id 80 and PageSize is 10, with no gaps this reads 81 to 90. Ordering
    // downwards here would fetch the newest rows of the list instead of the neighbouring ones.
    ListStatement statement =
        pageStatement(QStringLiteral(" and id>:edge order by id limit :pagesize"),
                      {{QStringLiteral(":edge"), firstId}, {QStringLiteral(":pagesize"), PageSize}});
    // The page is read oldest first from its lower edge and shown newest first, as every page is.
    statement.sql = QStringLiteral("select * from (") + statement.sql + QStringLiteral(") order by id desc");
    if (!show(statement))
        return false;
    --m_page;
    return true;
}

// Needs the full count, without a cap, to know the page number and how many rows the last page
// holds.
bool ArticleListQuery::lastPage()
{
    const std::optional<qint64> rows = count();
    if (!rows)
        return false;
    int page = m_page;
    qint64 remainder = *rows;
    if (*rows > PageSize) {
        // 250 rows at a PageSize of 100 give page 3 with a remainder of 50, so the 50 lowest ids
        // are read. 200 rows give page 2 with a remainder of 0, which stands for a full page
        // below.
        page = int(RoundUp(double(*rows) / PageSize));
        remainder = *rows % PageSize;
    }
    if (page == 1)
        return firstPage();
    ListStatement statement =
        pageStatement(QStringLiteral(" order by id limit :pagesize"),
                      {{QStringLiteral(":pagesize"), remainder == 0 ? PageSize : remainder}});
    statement.sql = QStringLiteral("select * from (") + statement.sql + QStringLiteral(") order by id desc");
    if (!show(statement))
        return false;
    m_page = page;
    return true;
}

qint64 ArticleListQuery::idAt(int row) const
{
    return m_model->idAt(row);
}

// The set list is built from fixed column names, and only the values are bound. With no mark set
// there is nothing to write and the database is not touched.
int ArticleListQuery::markRows(const QList<qint64> &ids, const ArticleMarks &marks)
{
    QStringList sets;
    QVariantMap values;
    if (marks.postflag) {
        sets << QStringLiteral("postflag=:postflag");
        values.insert(QStringLiteral(":postflag"), *marks.postflag ? 1 : 0);
    }
    if (marks.actionflag) {
        sets << QStringLiteral("actionflag=:actionflag");
        values.insert(QStringLiteral(":actionflag"), *marks.actionflag ? 1 : 0);
    }
    if (sets.isEmpty())
        return 0;
    const QList<qint64> changed = runForEachId(
        m_dataDb(), QStringLiteral("update list set ") + sets.join(u',') + QStringLiteral(" where id=:id"),
        values, ids);
    // Only ids that were really written are passed on, and the model is told of them without
    // running the query again.
    if (marks.actionflag)
        m_model->showWritten(changed, QStringLiteral("actionflag"), *marks.actionflag);
    if (marks.postflag)
        m_model->showWritten(changed, QStringLiteral("postflag"), *marks.postflag);
    return int(changed.size());
}

int ArticleListQuery::deleteRows(const QList<qint64> &ids)
{
    const QList<qint64> deleted =
        runForEachId(m_dataDb(), QStringLiteral("delete from list where id=:id"), {}, ids);
    // The number of ids asked for decides, not the number deleted. Both branches end in a refresh,
    // as vacuum does its own.
    if (ids.size() > VacuumAbove)
        vacuum();
    else
        refresh();
    return int(deleted.size());
}

void ArticleListQuery::releaseRows()
{
    // The open statement of the shown rows would make VACUUM fail ("SQL statements in progress").
    m_model->showRows(QSqlQuery());
}

// SQLite refuses VACUUM inside a transaction, so callers must have ended theirs, as runForEachId
// has. The rows are read again even after a failure, and the result tells only about the vacuum.
bool ArticleListQuery::vacuum()
{
    releaseRows();
    QSqlQuery query(m_dataDb());
    const bool ok = query.exec(QStringLiteral("vacuum"));
    refresh();
    return ok;
}

// Deletes every row on the filter's published or unpublished side; its other conditions are
// ignored. The result has one entry per batch: 2500 rows in batches of 1000 give 1000, 1000, 500,
// 0, and -1 stands for a failed statement.
QList<int> ArticleListQuery::clearAll()
{
    QList<int> batches;
    QSqlQuery batch(m_dataDb());
    // The limit sits in a subquery because SQLite accepts it directly on a delete only when built
    // with that option.
    if (!batch.prepare(QStringLiteral("delete from list where rowid in (select rowid from list where "
                                      "postflag=:postflag limit :batch)")))
        return {-1};
    batch.bindValue(QStringLiteral(":postflag"), m_filter.published ? 1 : 0);
    batch.bindValue(QStringLiteral(":batch"), ClearBatchSize);
    // A stop takes effect between batches. No transaction spans the loop, so batches already
    // deleted stay deleted.
    while (!TakeStopRequest()) {
        const bool ok = batch.exec();
        const int deleted = ok ? batch.numRowsAffected() : -1;
        batches.append(deleted);
        runIdle();
        if (deleted <= 0)
            break;
    }
    return batches;
}

// False also when the id no longer exists, so the model can tell that nothing was stored.
bool ArticleListQuery::writeField(qint64 id, const QString &field, const QVariant &value)
{
    const QString sql = updateOf(field);
    if (sql.isEmpty())
        return false;
    QSqlQuery query(m_dataDb());
    return run(query, {sql, {{QStringLiteral(":value"), value}, {QStringLiteral(":id"), id}}}) &&
           query.numRowsAffected() > 0;
}

// Frees the open statement and forgets it, so that a later refresh starts at the first page. The
// filter is kept.
void ArticleListQuery::close()
{
    releaseRows();
    m_shown = {};
}

// Each pair is the name followed by the id, the reverse of the select. A failed query gives an
// empty list, and plans whose names compare equal keep the order the database gave them.
QList<QPair<QString, QString>> ReadPlanChoices(const QSqlDatabase &baseDb)
{
    QList<QPair<QString, QString>> plans;
    QSqlQuery query(baseDb);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select id,name from plan order by name asc")))
        return plans;
    while (query.next())
        plans.append({query.value(1).toString(), query.value(0).toString()});
    // In the order the plan tree lists them (pinyin for Han characters), not by code units.
    std::stable_sort(plans.begin(), plans.end(),
                     [](const auto &a, const auto &b) { return nameLess(a.first, b.first); });
    return plans;
}
