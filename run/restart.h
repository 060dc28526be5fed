#pragma once

// The automatic restart at the start of each list round and each article run in automatic mode: after
// [base] accerr failed list and page fetches since the last Stop, or after [base] reboot hours since the
// main window was created. A limit of 0 or below is off. The hours are counted on the 64-bit monotonic
// clock, so no limit overflows and no uptime wraps it.
bool AutomaticRestartDue();

// In automatic mode, when the restart is due and the restart hook arms one: the main window is closed
// through its normal close (the plan selection and placement are saved there, the settings connection goes
// with the window) and the step must return at once: true. Otherwise false, and the step goes on.
bool RestartIfDue();
