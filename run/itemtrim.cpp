/*
 * Trims a value match by match and joins what is left, so " a#-0-# #-0-#b " becomes "a#-0-#b";
 * without a separator the whole value is trimmed.
 */
#include "run/itemtrim.h"

#include "engine/text/text.h"

#include <QStringList>

QString TrimItemValue(const QString &value)
{
    const QString separator = QStringLiteral("#-0-#");
    if (!value.contains(separator))
        return TrimAll(value);
    QStringList parts;
    for (const QString &part : value.split(separator)) {
        const QString trimmed = TrimAll(part);
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(separator);
}
