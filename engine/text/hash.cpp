/*
 * One polynomial hash for bytes and text, computed unsigned because signed overflow would be
 * undefined.
 */
#include "engine/text/hash.h"

namespace {
constexpr quint32 seed = 131;
}

qint32 BkdrHash(const char *bytes, qsizetype length)
{
    quint32 h = 0;
    for (qsizetype i = 0; i < length; ++i)
        h = h * seed + quint8(bytes[i]);
    return qint32(h);
}

qint32 BkdrHash(const QByteArray &bytes)
{
    return BkdrHash(bytes.constData(), bytes.size());
}

qint32 TextHash(const QString &text)
{
    quint32 h = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Low byte first on every machine: "A" feeds 65, then 0, giving 65 * 131 = 8515.
        h = h * seed + (unit & 0xFF);
        h = h * seed + (unit >> 8);
    }
    return qint32(h);
}
