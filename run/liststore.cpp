// The list round: the new items become pending rows of table list.
#include "engine/data/dbschema.h"
#include "engine/data/tdm.h"
#include "engine/platform/clock.h"
#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/cleaning.h"
#include "engine/text/hash.h"
#include "engine/text/text.h"
#include "run/listround.h"
#include "run/rulefetch.h"

#include <QSqlError>
#include <QSqlQuery>

#include <exception>
#include <optional>

namespace {

// Text as the database keeps it: SQLite cannot hold a lone surrogate (it would come back as another
// character) and a NUL cuts text short in most readers, so both go before the hash is taken. The stored
// text and its hash then agree in every round.
QString storableText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull())
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean.append(c);
            clean.append(text[++i]);
        } else if (c.isSurrogate()) {
            clean.append(QChar::ReplacementCharacter);
        } else {
            clean.append(c);
        }
    }
    return clean;
}

// The duplicate test of a plan's chkmode: 0 by link, 1 by title, 2 by both, above 2 none. A 32-bit hash is
// shared by many texts, so the row must also hold the text the hash stands for; the hash column's index
// finds the few candidates.
std::optional<QString> duplicateQuery(int chkmode, bool ownRowsOnly)
{
    QString where;
    if (chkmode == 0)
        where = QStringLiteral("hashlink=:hashlink and link=:link");
    else if (chkmode == 1)
        where = QStringLiteral("hashtitle=:hashtitle and title=:title");
    else if (chkmode == 2)
        where = QStringLiteral("hashlink=:hashlink and link=:link and hashtitle=:hashtitle and title=:title");
    else
        return std::nullopt;
    if (ownRowsOnly)
        where += QStringLiteral(" and planid=:planid");
    return QStringLiteral("select 1 from list where ") + where + QStringLiteral(" limit 1");
}

const QString InsertSql = QStringLiteral(
    "insert into list(planid,cid,listlink,title,hashtitle,link,hashlink,litpic,paras,chkflag,actionflag,"
    "posttime,postflag,errflag) values(:planid,:cid,:listlink,:title,:hashtitle,:link,:hashlink,:litpic,"
    ":paras,:chkflag,:actionflag,:posttime,:postflag,0)");

// One item on its way into the table.
struct ListRow
{
    QString link;
    QString title;
    QString litpic;
    QString paras;
};

enum class RowResult
{
    Stored,
    Skipped,
    DatabaseFailed
};

// The walk over the items inside the round's transaction.
class ListRowWriter
{
public:
    ListRowWriter(QSqlDatabase db, const TRDataFile &job, const TRDataPlan &plan)
        : m_job(job), m_plan(plan), m_duplicate(db), m_insert(db)
    {
        m_dupSql = duplicateQuery(plan.chkmode, plan.selfchk);
        m_needsTitle = plan.chkmode == 1 || plan.chkmode == 2;
    }

    // Both statements prepared; false, with the error, when the database cannot take them.
    bool prepare()
    {
        if (m_dupSql && !m_duplicate.prepare(*m_dupSql)) {
            m_error = m_duplicate.lastError();
            return false;
        }
        if (!m_insert.prepare(InsertSql)) {
            m_error = m_insert.lastError();
            return false;
        }
        return true;
    }

    RowResult write(const ListRow &row)
    {
        const quint32 linkHash = StoredTextHash(row.link);
        const quint32 titleHash = StoredTextHash(row.title);
        if (m_needsTitle && TrimAll(row.title).isEmpty())
            return RowResult::Skipped;
        if (m_dupSql) {
            if (m_plan.chkmode != 1) {
                m_duplicate.bindValue(QStringLiteral(":hashlink"), qint64(linkHash));
                m_duplicate.bindValue(QStringLiteral(":link"), row.link);
            }
            if (m_needsTitle) {
                m_duplicate.bindValue(QStringLiteral(":hashtitle"), qint64(titleHash));
                m_duplicate.bindValue(QStringLiteral(":title"), row.title);
            }
            if (m_plan.selfchk)
                m_duplicate.bindValue(QStringLiteral(":planid"), m_plan.id);
            if (!m_duplicate.exec()) {
                m_error = m_duplicate.lastError();
                if (IsDatabaseFailure(m_error))
                    return RowResult::DatabaseFailed;
                AddWorkLog(WorkView::Info,
                           QStringLiteral("警告：文章网址") + LoggedAddress(row.link) +
                               QStringLiteral("有误，不能查询是否已存在该文章，处理下一篇"),
                           LogColour::Purple);
                return RowResult::Skipped;
            }
            const bool exists = m_duplicate.next();
            m_duplicate.finish();
            if (exists)
                return RowResult::Skipped;
        }
        m_insert.bindValue(QStringLiteral(":planid"), m_plan.id);
        m_insert.bindValue(QStringLiteral(":cid"), m_plan.rulecj);
        m_insert.bindValue(QStringLiteral(":listlink"), m_job.listlink);
        m_insert.bindValue(QStringLiteral(":title"), row.title);
        m_insert.bindValue(QStringLiteral(":hashtitle"), qint64(titleHash));
        m_insert.bindValue(QStringLiteral(":link"), row.link);
        m_insert.bindValue(QStringLiteral(":hashlink"), qint64(linkHash));
        m_insert.bindValue(QStringLiteral(":litpic"), row.litpic);
        m_insert.bindValue(QStringLiteral(":paras"), row.paras);
        m_insert.bindValue(QStringLiteral(":chkflag"), false);
        m_insert.bindValue(QStringLiteral(":actionflag"), false);
        // The local date and time as the row reader reads it back.
        m_insert.bindValue(QStringLiteral(":posttime"),
                           currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        m_insert.bindValue(QStringLiteral(":postflag"), false);
        if (!m_insert.exec()) {
            m_error = m_insert.lastError();
            if (IsDatabaseFailure(m_error))
                return RowResult::DatabaseFailed;
            AddWorkLog(WorkView::codeview_fx, QStringLiteral("警告：") + m_error.text(), LogColour::Purple);
            return RowResult::Skipped;
        }
        return RowResult::Stored;
    }

    QSqlError error() const { return m_error; }

private:
    const TRDataFile &m_job;
    const TRDataPlan &m_plan;
    std::optional<QString> m_dupSql;
    bool m_needsTitle = false;
    QSqlQuery m_duplicate;
    QSqlQuery m_insert;
    QSqlError m_error;
};

void warnAndRollBack(QSqlDatabase &db, const QString &message)
{
    db.rollback();
    AddWorkLog(WorkView::Info, QStringLiteral("警告：") + message, LogColour::Purple);
}

bool stopRequested()
{
    return runState().StopRequested;
}

// The items from the last to the first: the item that came last gets the smallest id, so the article run
// starts from the bottom of the list page. True when the walk ended without a database failure; count is
// the number of rows inserted.
bool walkItems(ListRowWriter &writer, const ListItems &items, int &count)
{
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        runIdle();
        if (i < items.titles.size() && i < items.thumbnails.size()) {
            const ListRow row{.link = storableText(items.links[i]),
                              .title = CollapseSpaces(storableText(items.titles[i])),
                              .litpic = storableText(items.thumbnails[i]),
                              .paras = storableText(items.extras.value(i))};
            switch (writer.write(row)) {
            case RowResult::Stored:
                ++count;
                break;
            case RowResult::Skipped:
                break;
            case RowResult::DatabaseFailed:
                return false;
            }
        }
        if (stopRequested()) {
            AddWorkLog(WorkView::Info, QStringLiteral("状态：操作停止"), LogColour::Black);
            break;
        }
    }
    return true;
}

// The article connection, opened when closed, with no transaction left open on it.
bool readyConnection(QSqlDatabase &db)
{
    if (!DM)
        return false;
    db = DM->FconnData();
    if (!db.isOpen())
        return false;
    return !TransactionOpen(db) || db.commit();
}

} // namespace

bool StoreListItems(const TRDataFile &job, const TRDataPlan &plan, const ListItems &items)
{
    if (items.size() == 0) {
        AddWorkLog(WorkView::Info, QStringLiteral("状态：无可用列表项"), LogColour::Black);
        AddWorkLog(WorkView::Info, QStringLiteral("提示：1.当前列表网址中符合条件的文章可能已采集完成"),
                   LogColour::Green);
        AddWorkLog(WorkView::Info,
                   QStringLiteral("提示：2.请在采集规则-列表设置中使用测试工具以检查列表分析规则设置正确"),
                   LogColour::Green);
        return false;
    }
    AddWorkLog(WorkView::Info, QStringLiteral("执行：开始更新采集列表"), LogColour::Black);
    QSqlDatabase db;
    if (!readyConnection(db) || !db.transaction()) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：数据连接异常，无法更新列表"), LogColour::Red);
        return false;
    }
    try {
        int count = 0;
        {
            ListRowWriter writer(db, job, plan);
            // A database that fails as a whole (locked, read-only, no table list) ends the walk at its first
            // failure: nothing of the round is kept, and the window never waits the busy time-out once per
            // item.
            if (!writer.prepare() || !walkItems(writer, items, count)) {
                const QString message = writer.error().text();
                warnAndRollBack(db, message);
                return false;
            }
        }
        // A commit that fails stores nothing: no count may claim otherwise.
        if (!db.commit()) {
            warnAndRollBack(db, db.lastError().text());
            return false;
        }
        AddWorkLog(WorkView::Info, QStringLiteral("状态：采集列表结束，入库数量：") + QString::number(count),
                   LogColour::Blue);
        return true;
    } catch (const std::exception &error) {
        warnAndRollBack(db, QString::fromLocal8Bit(error.what()));
        return true;
    }
}
