#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class LegacySource;

// The import of the previous generation's (OV2) settings into the settings database: the base row, then
// glist, plan, rule_c, rule_key and rule_post, each replaced by the old table's rows with the old columns
// converted into the present ones. Everything runs in one transaction of the settings connection: a failure
// anywhere leaves the database exactly as it was.
class LegacyImport
{
public:
    // What the window shows while the import runs; a message box of the import's own (the failure of one
    // table) goes through Prompts.
    std::function<void(const QString &text)> status;

    LegacyImport(LegacySource &source, QSqlDatabase &settings) : m_source(source), m_settings(settings) {}

    enum class Result
    {
        Imported,
        BaseUnreadable, // the old base row could not be read: nothing was changed
        BaseFailed,     // the base row could not be written: nothing was changed
        TableFailed,    // a table failed: everything rolled back
        RollbackFailed
    };
    Result run();

    // The old base row's version (softver), or empty when the file has no base table, no row or no such
    // column. error is set when the base table could not be read at all.
    static QString legacyVersion(LegacySource &source, bool *readable = nullptr);

    bool dotableglist();
    bool dotableplan();
    bool dotablerulec();
    bool dotablerulekey();
    bool dotablerulepost();

private:
    struct Table;
    Result importBase();
    bool importTable(const Table &table);
    void show(const QString &text) const;

    LegacySource &m_source;
    QSqlDatabase &m_settings;
};
