/*
 * Copies a file, removing the target first because QFile::copy never overwrites.
 */
#include "engine/netseams.h"

#include <QFile>

bool CopyFileStream(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}
