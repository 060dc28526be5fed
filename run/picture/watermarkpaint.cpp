/*
 * Marks a picture file with a logo. Both files are decoded, the size rule decides whether the logo
 * is drawn at all, and the position number gives its corner. Drawing changes only the picture in
 * memory; the file is replaced in the last step, so earlier failures leave it alone.
 */
#include "run/picture/watermarkpaint.h"

#include "run/picture/picturefile.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>

QPoint WatermarkOrigin(const QSize &picture, const QSize &logo, int position)
{
    // The free space on each axis, halved for centring with the fraction dropped towards zero: 101
    // - 50 = 51 gives 25, while 101 - 110 = -9 gives -4.
    const int dx = picture.width() - logo.width();
    const int dy = picture.height() - logo.height();
    switch (position) {
    case 1:
        return {0, 0};
    case 2:
        return {dx / 2, 0};
    case 3:
        return {dx, 0};
    case 4:
        return {0, dy / 2};
    case 6:
        return {dx, dy / 2};
    case 7:
        return {0, dy};
    case 8:
        return {dx / 2, dy};
    case 9:
        return {dx, dy};
    default:
        return {dx / 2, dy / 2};
    }
}

bool PictureTakesLogo(const QSize &picture, const QSize &logo, double widthFactor, double heightFactor)
{
    // Computed in double so that a large factor cannot overflow an int. A logo 101 wide with
    // factor 1.5 needs 151 pixels; a factor of 0 needs none, so that axis always passes.
    const auto needed = [](int size, double factor) {
        return std::trunc(double(size) * (std::isfinite(factor) ? factor : 0.0));
    };
    return double(picture.width()) >= needed(logo.width(), widthFactor) &&
           double(picture.height()) >= needed(logo.height(), heightFactor);
}

bool PaintWatermark(QImage &picture, const QImage &logo, const QPoint &origin, int alpha)
{
    // QPainter cannot draw on palette images, such as GIFs often decode to, so other formats
    // become 32-bit ones first, keeping alpha where there is any.
    if (picture.format() != QImage::Format_ARGB32_Premultiplied && picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
    if (picture.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&picture))
        return false;
    // Multiplies with the logo's own alpha: 128 here on a logo pixel of alpha 128 covers about a
    // quarter.
    painter.setOpacity(qBound(0, alpha, 255) / 255.0);
    painter.drawImage(origin, logo);
    return painter.end();
}

WatermarkResult MarkPictureFile(const WatermarkRequest &request)
{
    if (!QFileInfo::exists(request.picturePath))
        return WatermarkResult::MissingPicture;
    // An empty path fails here too, so a request without a logo gives MissingLogo; this function
    // never returns MissingSettings.
    if (!QFileInfo::exists(request.logoPath))
        return WatermarkResult::MissingLogo;
    Picture picture;
    // The format is tested before any drawing, since a picture that cannot be written back would
    // waste the work.
    if (!ReadPicture(request.picturePath, picture) || !CanWritePictureFormat(picture.format))
        return WatermarkResult::BadPicture;
    Picture logo;
    if (!ReadPicture(request.logoPath, logo))
        return WatermarkResult::BadLogo;
    if (!PictureTakesLogo(picture.image.size(), logo.image.size(), request.widthFactor, request.heightFactor))
        return WatermarkResult::Done;
    const QPoint origin = WatermarkOrigin(picture.image.size(), logo.image.size(), request.position);
    if (!PaintWatermark(picture.image, logo.image, origin, request.alpha))
        return WatermarkResult::Failed;
    return SavePictureAtomically(request.picturePath, picture) ? WatermarkResult::Done
                                                               : WatermarkResult::Failed;
}
