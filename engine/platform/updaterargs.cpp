/*
 * Builds the updater's argument items, and packs an argument list into one quoted item or takes
 * its first argument back out.
 */
#include "engine/platform/updaterargs.h"

QStringList UpdaterArguments(const UpdaterLaunch &launch)
{
    return {QString::number(launch.mode), QString::number(launch.processId),
            QuoteArgumentList(launch.mainArguments), launch.programWord, launch.extraArgument};
}

QString QuoteArgumentList(const QStringList &arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    // Taken by value because replace() edits the string in place; the caller's list stays
    // unchanged.
    for (QString argument : arguments)
        quoted.append(u'"' + argument.replace(u'"', QStringLiteral("\"\"")) + u'"');
    return quoted.join(u' ');
}

QString LeadingQuotedArgument(const QString &item)
{
    if (!item.startsWith(u'"'))
        return item;
    QString argument;
    for (qsizetype i = 1; i < item.size(); ++i) {
        if (item.at(i) != u'"') {
            argument += item.at(i);
            continue;
        }
        // A doubled quote is content and is consumed as a pair: from "a""b" "c" the result is a"b,
        // ending at the single quote after b.
        if (i + 1 < item.size() && item.at(i + 1) == u'"') {
            argument += u'"';
            ++i;
            continue;
        }
        break; // the closing quote
    }
    return argument;
}
