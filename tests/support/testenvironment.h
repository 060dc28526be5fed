#pragma once

// Points the user's configuration and runtime folders at a temporary folder for the whole test program, so
// no test can create keys, cookie files or settings in the real home folder, and restricts every transfer
// to loopback addresses, so no test can reach the outside. Called by both test mains
// before their application object exists.
void prepareTestEnvironment();
