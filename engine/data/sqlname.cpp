/*
 * Quotes one name for SQL: a"b becomes "a""b".
 */
#include "engine/data/sqlname.h"

QString QuotedSqlIdentifier(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}
