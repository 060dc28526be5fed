/*
 * Passes network status texts and progress to the installed sink, and keeps the position itself
 * while there is none.
 */
#include "engine/platform/netstatus.h"

#include "engine/platform/services.h"

namespace {
int g_position = 0; // the position while no sink is installed
} // namespace

NetStatusSink *netStatusSink()
{
    return services().netStatus;
}

void NetStatusText(const QString &text)
{
    if (NetStatusSink *sink = netStatusSink())
        sink->setNetStatusText(text);
}

void NetProgress(int position)
{
    if (NetStatusSink *sink = netStatusSink())
        sink->setNetProgress(position);
    else
        g_position = position;
}

void NetProgressAdvance(qint64 done, qint64 total)
{
    const NetStatusSink *sink = netStatusSink();
    const int current = sink ? sink->netProgress() : g_position;
    // 50 of 200 gives 25; with total 0, a position of 25 becomes 26. The product is formed in 64
    // bits before narrowing.
    NetProgress(total > 0 ? int(done * 100 / total) : current + 1);
}
