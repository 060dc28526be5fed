#pragma once

// Connects the run pipeline's hooks (run/hooks.h) to the routines that serve them.
void ConnectRunHooks();
