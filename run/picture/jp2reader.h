#pragma once

#include <QByteArray>
#include <QImage>

// JPEG 2000 pictures (a JP2 file or a bare codestream), decoded by OpenJPEG; Qt has no reader for them
// here. Watermark logos may be JPEG 2000 files.

// The file begins with the JP2 signature box or a codestream's start and size markers.
bool IsJpeg2000(const QByteArray &bytes);

enum class Jp2Result
{
    Decoded,
    TooLarge, // the declared size needs more memory than the limit allows; nothing was decoded
    Invalid
};

// Decodes the picture into an ARGB image. The size the header declares is checked against maxBytes (the
// decoder's own buffers, four bytes per sample) before any decoding.
Jp2Result ReadJpeg2000(const QByteArray &bytes, qint64 maxBytes, QImage &image);
