#pragma once

#include <QString>
#include <QStringList>

// The argument vector with which the main program starts the updater ovrs (the one contract between the
// two programs besides the program folder and Orvinta.ini [product]). The main program starts ovrs of its
// program folder directly (QProcess::startDetached, never through a shell), with the program folder as
// working folder and exactly these items:
//
//   0  the path of ovrs
//   1  the mode digit: 0 restart the main program once it has ended, 1 automatic update, 2 update check
//      started by the user
//   2  the main program's process id, decimal
//   3  the main program's arguments, from its absolute path (QCoreApplication::applicationFilePath()) to the
//      last, each in double quotes with inner double quotes doubled, joined by single blanks:
//      "/opt/my ov/OV3base" "/auto"
//   4  the program word, "ov3base"
//   5  the extra argument as it is: "/auto" in automatic mode, else an empty item
//
// The updater takes these items as its list as they come (no splitting of a command-line text): more than 4
// items give the modes; item 3's leading quoted part (LeadingQuotedArgument) is the main program's path;
// with exactly 6 items the restart arguments are a blank followed by item 5.

inline const QString UpdaterFileName = QStringLiteral("ovrs");

struct UpdaterLaunch
{
    int mode = 0;
    qint64 processId = 0;
    // The main program's arguments, its absolute path first.
    QStringList mainArguments{};
    QString programWord{};
    QString extraArgument{};
};

// Items 1 to 5 of the vector (item 0, the program itself, is what the process is started as).
QStringList UpdaterArguments(const UpdaterLaunch &launch);

// The arguments each in double quotes with inner double quotes doubled, joined by single blanks.
QString QuoteArgumentList(const QStringList &arguments);

// The first argument of such a list taken out of its quotes (a doubled quote inside stands for one); an
// item that does not begin with a double quote is taken whole. An unclosed quote runs to the end.
QString LeadingQuotedArgument(const QString &item);
