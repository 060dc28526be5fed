#pragma once

#include <QString>

// A table or column name as an SQL identifier: in double quotes, an inner quote doubled, so that a name read
// from a file or another database can only ever name something and never change what the statement does.
QString QuotedSqlIdentifier(const QString &name);
