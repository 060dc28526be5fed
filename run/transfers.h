#pragma once

// What Stop, the watchdog and the closing main window do to transfers, and giving memory back.

// Ends the running FTP download and the transfers of the kept upload clients at once (the SFTP one is
// closed too). Nothing is freed: a step that still uses a client fails its operation and returns.
void AbortTransfers();

// The watchdog of the one-second tick: a network operation of a working step that has seen no transfer
// event for longer than the read time-out plus 5 seconds is given up (TimedOut, the HTTP request and the
// transfers aborted). True when it fired.
bool RunWatchdog(bool stepWorking);

// Returns freed memory to the system and dispatches pending events once.
void TrimWorkingSet();
