#pragma once

// The run state and settings the network clients read.
#include "engine/data/settings.h"
#include "engine/platform/runstate.h"
