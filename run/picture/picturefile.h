#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures as files: read by their content (never by the name's extension), turned upright by their EXIF
// orientation, and written back in the format they came in without ever leaving a half-written file.
// Plain Qt Gui; no widgets.

// Decoding stops at this much memory for one picture (a small file may declare a huge picture).
constexpr int PictureAllocationLimitMB = 128;

struct Picture
{
    QImage image;
    QByteArray format;    // as the content says: "jpeg", "png", "gif", "bmp", "jp2", ...
    int jpegQuality = -1; // a JPEG's quality estimated from its quantisation table; -1 otherwise
};

// Reads a picture. False when the content is no picture Qt or the JPEG 2000 reader can decode, when it
// needs more memory than the limit, or when a JPEG is cut short. A GIF gives its first frame.
bool ReadPicture(const QString &path, Picture &picture);
bool ReadPictureBytes(const QByteArray &bytes, Picture &picture);

// Whether a picture of this format can be written back: JPEG, PNG, BMP and GIF.
bool CanWritePictureFormat(const QByteArray &format);

// Writes the image over the file in the picture's format (a JPEG at its quality, a GIF as one frame): into
// a temporary file in the same folder, renamed over the original only when complete. False leaves the
// original as it was.
bool SavePictureAtomically(const QString &path, const Picture &picture);
