#pragma once

#include <QByteArray>
#include <QImage>

// A picture as a one-frame GIF (Qt reads GIF but cannot write it). Pixels that are mostly transparent
// become the transparent entry; the others get a palette of their own colours when there are few enough,
// otherwise one reduced to 255 or 256 colours. Empty on failure.
QByteArray EncodeGif(const QImage &image);
