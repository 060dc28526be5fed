/*
 * Turns file bytes into a Picture and writes a Picture back. Reading tries JPEG 2000 first and
 * leaves everything else to Qt, which names the format from the content; that name later selects
 * the encoder when saving. Saving goes through a QSaveFile, so the target changes only at the
 * final commit.
 */
#include "run/picture/picturefile.h"

#include "run/picture/gifwriter.h"
#include "run/picture/jp2reader.h"
#include "run/picture/jpegmarkers.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// Files above this size are not read whole into memory; no watermarked picture comes near it.
constexpr qint64 MaxPictureFileBytes = qint64(256) * 1024 * 1024;

} // namespace

bool ReadPictureBytes(const QByteArray &bytes, Picture &picture)
{
    picture = Picture();
    if (bytes.isEmpty())
        return false;
    if (IsJpeg2000(bytes)) {
        if (ReadJpeg2000(bytes, qint64(PictureAllocationLimitMB) * 1024 * 1024, picture.image) !=
            Jp2Result::Decoded)
            return false;
        // This name is not among the writable formats, so such a picture can serve as a logo but
        // cannot be saved back.
        picture.format = "jp2";
        return true;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(PictureAllocationLimitMB);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return false;
    // Checked before decoding, because Qt may report success for a truncated JPEG.
    if (format == "jpeg" && !JpegIsComplete(bytes))
        return false;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    // The fields are filled only after a successful decode, so a failure here leaves the empty
    // Picture set at the start.
    picture.image = image;
    picture.format = format;
    if (format == "jpeg")
        picture.jpegQuality = EstimateJpegQuality(bytes);
    return true;
}

bool ReadPicture(const QString &path, Picture &picture)
{
    picture = Picture();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxPictureFileBytes)
        return false;
    // A failed or empty read gives an empty array, which ReadPictureBytes refuses.
    return ReadPictureBytes(file.readAll(), picture);
}

bool CanWritePictureFormat(const QByteArray &format)
{
    return format == "jpeg" || format == "png" || format == "bmp" || format == "gif";
}

bool SavePictureAtomically(const QString &path, const Picture &picture)
{
    if (!CanWritePictureFormat(picture.format) || picture.image.isNull())
        return false;
    // Each return before commit() destroys this object uncommitted, which discards the temporary
    // file and keeps the original.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (picture.format == "gif") {
        const QByteArray gif = EncodeGif(picture.image);
        if (gif.isEmpty() || file.write(gif) != gif.size())
            return false;
    } else {
        QImageWriter writer(&file, picture.format);
        // Without an estimate the writer keeps its default quality; other formats get no quality
        // setting.
        if (picture.format == "jpeg" && picture.jpegQuality > 0)
            writer.setQuality(picture.jpegQuality);
        if (!writer.write(picture.image))
            return false;
    }
    return file.commit();
}
