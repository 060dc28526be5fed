/*
 * Forwards status text and progress to one installed sink, which is held by plain pointer. Without
 * a sink, text is dropped but the position is still kept.
 */
#include "engine/netstatus.h"

namespace {
NetStatusSink *g_sink = nullptr;
int g_position = 0; // the position while no sink is installed
} // namespace

void setNetStatusSink(NetStatusSink *sink)
{
    g_sink = sink;
}

NetStatusSink *netStatusSink()
{
    return g_sink;
}

void NetStatusText(const QString &text)
{
    if (g_sink)
        g_sink->setNetStatusText(text);
}

void NetProgress(int position)
{
    if (g_sink)
        g_sink->setNetProgress(position);
    else
        g_position = position;
}

void NetProgressAdvance(qint64 done, qint64 total)
{
    const int current = g_sink ? g_sink->netProgress() : g_position;
    // 50 of 200 gives 25; with an unknown total, each call moves one step.
    NetProgress(total > 0 ? int(done * 100 / total) : current + 1);
}
