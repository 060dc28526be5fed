// Minimal stand-ins for routines of other engine topics, until those land.
#include "engine/netseams.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

bool CopyFileStream(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}
