#pragma once

// The run state and settings the network clients read. Temporary stand-ins until the shared run-state
// module is in place.
#include <QString>

extern bool StopRequested;
extern bool TimedOut;
extern bool NetBusy;
extern int IdleSeconds;
extern int NetAttempts;
extern int ReadTimeoutSeconds;
void BeginNetOp();
void EndNetOp();
bool TakeStopRequest(bool flag);
void WaitPumping(int milliseconds);

struct NetBaseSettingsStandIn
{
    QString userAgent;
    QString acceptlan;
    int isproxy = 0;
    QString proxyURL;
    int proxyport = 0;
    QString proxyuser;
    QString proxypwd;
    bool proxyget = false;
};
extern NetBaseSettingsStandIn BaseSettings;
