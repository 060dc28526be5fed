#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class ArticleRowsModel;

// Which rows of table list a list window shows. Every value is bound into the statements, never written
// into their text.
struct ArticleFilter
{
    bool published = false;          // the window's own rows: postflag
    std::optional<qint64> planId;    // the rows of one plan
    std::optional<bool> actionFlag;  // only processed, or only waiting rows
    std::optional<int> errFlag;      // one error code
    bool sensitiveOnly = false;      // chkflag set
    std::optional<QDate> postedFrom; // posttime's date from ... to, both included (both or neither)
    std::optional<QDate> postedTo;
    QString keyword; // the title contains it, whatever the case; empty for any title
};

// The flags a marking sets; the ones left empty stay as they are.
struct ArticleMarks
{
    std::optional<bool> actionflag;
    std::optional<bool> postflag;
};

// A statement and the values bound into it.
struct ListStatement
{
    QString sql;
    QVariantMap values;
};

// The rows of table list that an article list shows, a page of 100 at a time, and what the list does to
// them. Pages go by id, never by OFFSET, so that the last page of a million rows costs what the first
// does: the next page starts below the last id shown, the previous one above the first id shown, and the
// last page holds the rows left over when the count is divided into pages.
class ArticleListQuery
{
public:
    static constexpr int PageSize = 100;
    static constexpr int ClearBatchSize = 2000;
    // Deleting more selected rows than this compacts the database file afterwards.
    static constexpr int VacuumAbove = 10;

    ArticleListQuery(std::function<QSqlDatabase()> dataDb, bool published);
    ~ArticleListQuery();
    ArticleListQuery(const ArticleListQuery &) = delete;
    ArticleListQuery &operator=(const ArticleListQuery &) = delete;

    // The shown rows; it writes the edits of its editable cells through writeField.
    ArticleRowsModel *model() const { return m_model.get(); }
    int page() const { return m_page; }
    const ArticleFilter &filter() const { return m_filter; }
    // The statement of the rows shown now (what "刷新" runs again).
    const ListStatement &shown() const { return m_shown; }

    // A new filter starts again at page 1 with the first page. Each returns false, with the rows shown
    // before still shown, when the database could not be read.
    bool setFilter(const ArticleFilter &filter);
    // The rows whose title contains the keyword, all of them at once, newest first; an empty keyword shows
    // the first page of all the window's rows. Paging afterwards keeps the keyword.
    bool search(const QString &keyword);

    bool firstPage();
    bool refresh();
    bool nextPage();
    bool previousPage();
    bool lastPage();

    // The number of rows the filter selects; nullopt when it could not be counted.
    std::optional<qint64> count() const;

    // The id of a shown row; 0 without one.
    qint64 idAt(int row) const;

    // Sets the flags of the rows in one transaction; a row that cannot be changed is skipped. The model
    // shows the new values. Returns the rows changed (0 when the transaction failed).
    int markRows(const QList<qint64> &ids, const ArticleMarks &marks);
    // Deletes the rows in one transaction and shows the page again; more than VacuumAbove rows compact the
    // database afterwards. Returns the rows deleted.
    int deleteRows(const QList<qint64> &ids);
    // Compacts data.sdb; the shown rows are read again afterwards.
    bool vacuum();
    // Deletes every row of the window (postflag) in batches of ClearBatchSize, letting the program breathe
    // between them; ends after the batch in which a stop is requested, on a batch that deletes nothing and
    // on a failing one. Returns the rows each batch deleted (-1 for a failing one).
    QList<int> clearAll();

    // Writes one editable column (title, link, actionflag) of a row; false for another column or a failed
    // write.
    bool writeField(qint64 id, const QString &field, const QVariant &value);

    // Lets go of the shown rows (the window closes).
    void close();

    // The statements, for tests and benchmarks: the WHERE clause of a filter, and the rows of one page.
    static ListStatement whereOf(const ArticleFilter &filter);
    // The text of a LIKE pattern that matches the keyword anywhere, with "%", "_" and "\" taken literally
    // (the statement says ESCAPE '\').
    static QString containsPattern(const QString &keyword);

private:
    bool show(const ListStatement &statement);
    ListStatement pageStatement(const QString &tail, const QVariantMap &extra = {}) const;
    std::optional<qint64> countUpTo(std::optional<qint64> cap) const;
    void releaseRows();

    std::function<QSqlDatabase()> m_dataDb;
    std::unique_ptr<ArticleRowsModel> m_model;
    ArticleFilter m_filter;
    ListStatement m_shown;
    int m_page = 1;
};

// The plans to pick from, (name, id) in the order the plan tree lists names; empty when they could not be
// read.
QList<QPair<QString, QString>> ReadPlanChoices(const QSqlDatabase &baseDb);
