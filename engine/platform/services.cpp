/*
 * Holds the one process-wide Services table, created empty on first use.
 */
#include "engine/platform/services.h"

Services &services()
{
    static Services installed;
    return installed;
}
