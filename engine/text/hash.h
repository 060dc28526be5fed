#pragma once

#include <QByteArray>
#include <QString>

// The hash under which collected titles and links are kept (columns hashtitle and hashlink): h = h * 131 + b
// over the bytes, modulo 2^32, read as a signed 32-bit number. Stored rows depend on these exact values.
qint32 BkdrHash(const char *bytes, qsizetype length);
qint32 BkdrHash(const QByteArray &bytes);
// BkdrHash over the text's UTF-16 code units as little-endian byte pairs; "" hashes to 0.
qint32 TextHash(const QString &text);

// A hash as table list stores it and looks it up: unsigned, 0 to 4294967295. Bound as the signed value, a
// hash of 2^31 or more would never be found again by the value it was stored with.
inline quint32 StoredTextHash(const QString &text)
{
    return quint32(TextHash(text));
}
