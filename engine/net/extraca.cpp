/*
 * Hands the CA file path from the environment to setExtraCaFile, unless empty.
 */
#include "engine/net/extraca.h"

#include "engine/net/curltransfer.h"

#include <QtGlobal>

void TrustExtraCaFromEnvironment()
{
    const QString file = qEnvironmentVariable("ORVINTA_EXTRA_CA_FILE");
    if (!file.isEmpty())
        setExtraCaFile(file);
}
