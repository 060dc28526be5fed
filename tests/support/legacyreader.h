#pragma once

#include "engine/data/legacysource.h"

// For a scope, the Access reader is the stand-in that fails on purpose (crash, hang, flood, garbage, cut:
// the first word of the file it is given), with a short time limit; the built reader comes back after.
struct StandInLegacyReader
{
    StandInLegacyReader()
    {
        setLegacyReaderProgram(QStringLiteral(OV_STANDIN_MDB_READER));
        setLegacyReaderTimeLimit(1000);
    }
    ~StandInLegacyReader()
    {
        setLegacyReaderTimeLimit(0);
        setLegacyReaderProgram(QStringLiteral(OV_MDB_READER));
    }
    StandInLegacyReader(const StandInLegacyReader &) = delete;
    StandInLegacyReader &operator=(const StandInLegacyReader &) = delete;
};
