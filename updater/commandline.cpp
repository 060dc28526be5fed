/*
 * Turns the argument vector into an UpdaterContext and a context back into restart arguments. The
 * extra argument is kept with a leading blank in between, which ReadCommandLine puts on and
 * RestartArguments cuts off.
 */
#include "updater/commandline.h"

#include "engine/platform/updaterargs.h"

#include <climits>

namespace ovrs {

namespace {

// Blanks around the number are accepted; empty text or a value beyond 64 bits gives nullopt.
std::optional<qint64> decimal(const QString &item)
{
    bool ok = false;
    const qint64 value = item.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<UpdaterContext> ReadCommandLine(const QStringList &items, QString *error)
{
    UpdaterContext context;
    if (items.size() <= 4)
        return context;
    const std::optional<qint64> mode = decimal(items.at(1));
    const std::optional<qint64> processId = decimal(items.at(2));
    // The range check keeps the later cast to int from changing the value.
    if (!mode || !processId || *mode < INT_MIN || *mode > INT_MAX) {
        // If both values are bad, the message names the mode.
        if (error)
            *error = QStringLiteral("命令行参数不是整数：") +
                     (!mode || *mode < INT_MIN || *mode > INT_MAX ? items.at(1) : items.at(2));
        return std::nullopt;
    }
    context.UpdaterMode = int(*mode);
    context.MainProcessId = *processId > 1 ? *processId : 0;
    context.MainProgramPath = LeadingQuotedArgument(items.at(3));
    context.ProductType = items.at(4);
    if (items.size() == 6)
        context.RestartArgs = u' ' + LeadingQuotedArgument(items.at(5));
    return context;
}

QStringList RestartArguments(const UpdaterContext &context)
{
    const QString extra = context.RestartArgs.mid(1);
    return extra.isEmpty() ? QStringList() : QStringList{extra};
}

} // namespace ovrs
