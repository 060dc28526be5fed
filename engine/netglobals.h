#pragma once

// The run state and settings the network clients read.
#include "engine/runstate.h"
#include "engine/settings.h"
