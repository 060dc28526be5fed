#pragma once

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>

// A query that can be closed and opened again with the same SQL text and bound values, shown through a model
// that reads the rows in batches as they are needed (canFetchMore/fetchMore), so opening it costs the same
// for any number of rows.
// The main window's pending-row query is one: other windows close it while they change table `list` and open
// it again afterwards.
class WorkQuery
{
public:
    explicit WorkQuery(QString connectionName);

    // Sets the SQL text and its bound values (":name" keys); closes the query.
    void setSql(const QString &sql, const QVariantMap &bindings = {});
    QString sql() const { return m_sql; }
    QVariantMap bindings() const { return m_bindings; }

    bool open(); // false on an empty SQL text or a failing query
    void close();
    bool isOpen() const { return m_open; }

    QSqlQueryModel *model() { return &m_model; }

private:
    QString m_connectionName;
    QString m_sql;
    QVariantMap m_bindings;
    QSqlQueryModel m_model;
    bool m_open = false;
};

// The data module: the settings database ov.sdb and the article database data.sdb of the program folder, each
// on its own connection. One instance lives for the whole run and is reached through DM.
class TDM
{
    // Declared first: FQwork is made on the article connection's name.
    QString m_baseName;
    QString m_dataName;

public:
    TDM();
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // The connections, opened on first use after they were closed.
    QSqlDatabase FConnbase() const;
    QSqlDatabase FconnData() const;

    QString baseConnectionName() const { return m_baseName; }
    QString dataConnectionName() const { return m_dataName; }

    // Points a connection at its file in the program folder and opens it; true when the database answers a
    // query and can be written.
    // Every connection runs with synchronous NORMAL; the article database is switched to WAL mode and gets
    // any index it lacks when it is connected.
    bool ConnectBaseDb();
    bool ConnectDataDb();
    // The settings database goes to WAL mode once its version check has passed: a failed upgrade must leave
    // the file exactly as it was, and the switch rewrites its header.
    bool switchSettingsToWal();

    void closeBase();
    void closeData();

    // The main window's pending-row query on the article database.
    WorkQuery FQwork;

    // The prepared "select * from <table> where id=:id" of one of the two connections, made at its first use
    // and kept until the connection is closed: preparing it again for every row read was most of what
    // loading an article cost. nullptr for a connection of another module, or a closed one.
    QSqlQuery *rowByIdQuery(const QSqlDatabase &db, const char *table);
    // Forgets the kept statements of a connection (before it closes, or when one failed).
    void dropRowQueries(const QString &connectionName);

private:
    std::map<QString, std::unique_ptr<QSqlQuery>> m_rowQueries; // by connection name, "/", table
};

extern TDM *DM;

// The same on the one data module.
bool ConnectBaseDb();
bool ConnectDataDb();
