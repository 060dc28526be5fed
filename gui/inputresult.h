#pragma once

#include <QString>

// What the input dialog (TInputDlg) returns, worked out from its fields without the window.

// The fields of every page, as the user left them.
struct InputFields
{
    QString msg{};       // mode 1: one line
    QString msgmult{};   // mode 2: several lines (as the memo holds them, LF)
    bool loop = false;   // modes 3 and 4: Eloop
    QString start{};     // Estart
    QString end{};       // Eend
    qint64 step = 1;     // Estep
    QString msgtime{};   // mode 5: the time format
    qint64 minimum = 1;  // mode 6: Emin
    qint64 maximum = 1;  // mode 6: Emax
    QString picked{};    // mode 7: the text of the selected list entry, empty without one
    qint64 shortest = 8; // mode 8: itemws_slen
    qint64 longest = 8;  // mode 8: itemws_elen
    QString msgrndstr{}; // mode 8: the characters
};

// The dialog's result for a mode; every mode other than 2 to 8 is mode 1.
//   1  the line as typed
//   2  the lines joined by CR LF (so are those of the memos of modes 5 and 8)
//   3, 4  "loop," or "noloop," + start + "," + end + "," + step + "," + start (start and end trimmed);
//      mode 4, the sub-loop, always loops
//   5  the time format
//   6  the number of times, or the smaller and the larger count joined by "-"
//   7  the picked entry
//   8  shortest + "-" + longest + "," + the characters trimmed, without "<" and ">"
QString InputDialogResult(int mode, const InputFields &fields);

// The number check of the counter fields (Estart, Eend): the trimmed text is a 64-bit integer in decimal
// with an optional sign.
bool IsInt64Text(const QString &text);
