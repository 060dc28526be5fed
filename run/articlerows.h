#pragma once

#include <QString>

// The rows of table list that the article run takes and writes. Every statement is bound and finds its row
// by id; the pending-row grid is only a view of the table and is refreshed afterwards.

// Whether the plan has a row still to be processed (actionflag 0).
bool PendingRowExists(const QString &planId);

// The plan's first row still to be processed, by id. ok is false when the table could not be read (error
// holds the driver's message); id is empty when no row is left.
struct PendingRowLookup
{
    bool ok = false;
    QString id{};
    QString error{};
};
PendingRowLookup NextPendingRow(const QString &planId);

// What one write records in an article's row. Every write marks the row processed (actionflag 1); a flag
// that is false here is left as the row holds it, so an article once recorded as published stays so.
struct RowOutcome
{
    int errflag = 0;
    bool posted = false;  // postflag 1
    bool refused = false; // chkflag 1: a keyword or sensitive-word test refused the article
    bool stamped = false; // posttime: now
};

// Writes the outcome into the row in a commit of its own. False, with the driver's message in error, when
// it could not be written (a row that no longer exists has nothing to lose and counts as written).
bool WriteRowOutcome(int rowId, const RowOutcome &outcome, QString &error);
