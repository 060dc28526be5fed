#pragma once

#include <QString>
#include <QtGlobal>

// Where the network clients report what they are doing: a status text (panel 0 of the work console's status
// bar) and a progress position from 0 to 100 (its progress bar). The work console implements it; tests record
// it. Without a sink installed the texts go nowhere and the position is kept here.
class NetStatusSink
{
public:
    virtual ~NetStatusSink() = default;
    virtual void setNetStatusText(const QString &text) = 0;
    virtual void setNetProgress(int position) = 0;
    virtual int netProgress() const = 0;
};

NetStatusSink *netStatusSink();

void NetStatusText(const QString &text);
void NetProgress(int position);
// Advances the bar: with a known total, to done * 100 / total; otherwise one step further.
void NetProgressAdvance(qint64 done, qint64 total);
