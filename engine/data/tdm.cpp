#include "engine/data/tdm.h"

#include "engine/data/dbschema.h"
#include "engine/data/rowreader.h"
#include "engine/platform/programfolder.h"

#include <QSqlQuery>

#include <sqlite3.h>

TDM *DM = nullptr;

namespace {
constexpr int BusyTimeoutMs = 3000;

QSqlDatabase openedConnection(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isValid() && !db.isOpen() && db.open())
        UseNormalSync(db);
    return db;
}

bool isWritable(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    return handle && sqlite3_db_readonly(handle, "main") == 0;
}

// Opens the connection on a file of the program folder. A real query proves that the file is a database
// (a file of any other kind opens without complaint); a read-only database cannot hold the program's work.
bool connectTo(const QString &connectionName, const QString &fileName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    db.close();
    db.setDatabaseName(ProgramFolder() + fileName);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open())
        return false;
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")) || !probe.next() ||
        !isWritable(db)) {
        probe.finish();
        db.close();
        return false;
    }
    UseNormalSync(db);
    return true;
}
} // namespace

WorkQuery::WorkQuery(QString connectionName) : m_connectionName(std::move(connectionName)) {}

void WorkQuery::setSql(const QString &sql, const QVariantMap &bindings)
{
    close();
    m_sql = sql;
    m_bindings = bindings;
}

bool WorkQuery::open()
{
    close();
    if (m_sql.trimmed().isEmpty())
        return false;
    QSqlQuery query(openedConnection(m_connectionName));
    if (!query.prepare(m_sql))
        return false;
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        return false;
    // The model reads the first rows now and the others as a view scrolls to them or a caller fetches them.
    m_model.setQuery(std::move(query));
    m_open = true;
    return true;
}

void WorkQuery::close()
{
    m_model.clear();
    m_open = false;
}

TDM::TDM()
    : m_baseName(AddSqliteConnection(QStringLiteral("ov-base"))),
      m_dataName(AddSqliteConnection(QStringLiteral("ov-data"))), FQwork(m_dataName)
{
    DM = this;
}

TDM::~TDM()
{
    m_rowQueries.clear(); // before the connections go
    FQwork.close();
    closeBase();
    closeData();
    QSqlDatabase::removeDatabase(m_baseName);
    QSqlDatabase::removeDatabase(m_dataName);
    if (DM == this)
        DM = nullptr;
}

QSqlDatabase TDM::FConnbase() const
{
    return openedConnection(m_baseName);
}

QSqlDatabase TDM::FconnData() const
{
    return openedConnection(m_dataName);
}

bool TDM::ConnectBaseDb()
{
    dropRowQueries(m_baseName);
    return connectTo(m_baseName, QStringLiteral("ov.sdb"));
}

bool TDM::ConnectDataDb()
{
    dropRowQueries(m_dataName);
    if (!connectTo(m_dataName, QStringLiteral("data.sdb")))
        return false;
    // An older install's file is brought up to date here; a failure costs speed, never the connection.
    QSqlDatabase db = QSqlDatabase::database(m_dataName, false);
    UseWriteAheadLog(db);
    EnsureDataIndexes(db);
    return true;
}

bool TDM::switchSettingsToWal()
{
    QSqlDatabase db = FConnbase();
    return db.isOpen() && UseWriteAheadLog(db);
}

void TDM::closeBase()
{
    dropRowQueries(m_baseName);
    QSqlDatabase::database(m_baseName, false).close();
}

void TDM::closeData()
{
    dropRowQueries(m_dataName);
    FQwork.close();
    QSqlDatabase::database(m_dataName, false).close();
}

QSqlQuery *TDM::rowByIdQuery(const QSqlDatabase &db, const char *table)
{
    const QString connection = db.connectionName();
    if ((connection != m_baseName && connection != m_dataName) || !db.isOpen())
        return nullptr;
    std::unique_ptr<QSqlQuery> &kept = m_rowQueries[connection + QLatin1Char('/') + QLatin1String(table)];
    if (!kept) {
        kept = std::make_unique<QSqlQuery>(db);
        kept->setForwardOnly(true);
        if (!kept->prepare(QStringLiteral("select * from ") + QLatin1String(table) +
                           QStringLiteral(" where id=:id"))) {
            kept.reset();
            return nullptr;
        }
    }
    return kept.get();
}

void TDM::dropRowQueries(const QString &connectionName)
{
    const QString prefix = connectionName + QLatin1Char('/');
    std::erase_if(m_rowQueries, [&prefix](const auto &entry) { return entry.first.startsWith(prefix); });
}

namespace {

RowLookup readRow(QSqlQuery &query, const QString &id, QSqlRecord *row)
{
    query.bindValue(QStringLiteral(":id"), id.trimmed());
    RowLookup result = RowLookup::Failed;
    if (query.exec())
        result = query.next() ? RowLookup::Found : RowLookup::Missing;
    if (result == RowLookup::Found)
        *row = query.record();
    // A statement left on its row would hold a read transaction open: later reads would not see new rows.
    query.finish();
    return result;
}

} // namespace

RowLookup ReadRowById(const QSqlDatabase &db, const char *table, const QString &id, QSqlRecord *row)
{
    if (QSqlQuery *kept = DM ? DM->rowByIdQuery(db, table) : nullptr) {
        const RowLookup result = readRow(*kept, id, row);
        if (result != RowLookup::Failed)
            return result;
        // The connection was closed and opened again behind the module's back: prepare afresh.
        DM->dropRowQueries(db.connectionName());
    }
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("select * from ") + QLatin1String(table) +
                       QStringLiteral(" where id=:id")))
        return RowLookup::Failed;
    return readRow(query, id, row);
}

bool ConnectBaseDb()
{
    return DM && DM->ConnectBaseDb();
}

bool ConnectDataDb()
{
    return DM && DM->ConnectDataDb();
}
