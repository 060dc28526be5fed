#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures made by a test: JPEGs at a chosen quality, one carrying an EXIF orientation, animated GIFs,
// JPEG 2000 logos from OpenJPEG's encoder, and files that only pretend to be pictures.

// A picture of the size with a colour gradient, a red top-left corner and a blue bottom-right corner.
QImage testPicture(int width, int height);
QByteArray encodeImage(const QImage &image, const char *format, int quality = -1);
// The JPEG with an APP1 EXIF segment holding only the orientation tag, inserted after the start marker.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);
// A GIF of two frames (red, then green), 16×8, whose left half is the transparent entry.
QByteArray animatedGif();
// The picture as a JPEG 2000 file (lossless): a JP2 file, or a bare codestream.
QByteArray jpeg2000Bytes(const QImage &image, bool codestream = false);
// A bare JPEG 2000 codestream whose header declares width × height (its tile the same size).
QByteArray jpeg2000Declaring(quint32 width, quint32 height);
// A small PNG whose header declares width × height (the CRC made right).
QByteArray pngDeclaring(quint32 width, quint32 height);
// A CMYK JPEG (made by ImageMagick from an RGB one); empty when convert is missing.
QByteArray cmykJpeg(const QImage &image);
