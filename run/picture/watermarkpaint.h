#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

// A logo put onto a picture file: where it goes, whether the picture is large enough for it, and the whole
// marking of a file. The intermediate rule's preview can use the same routines.

// The results of marking a picture file (and the warnings they stand for).
enum class WatermarkResult
{
    Done = 0,            // marked, or left alone because it is too small for the logo
    MissingSettings = 1, // no logo file named
    MissingPicture = 2,
    MissingLogo = 3,
    BadPicture = 4, // not a picture that can be read and written back
    BadLogo = 5,
    Failed = 6 // drawing or writing failed; the file is as it was
};

// Where the logo's top-left corner goes for the position: 1 top left, 2 top centre, 3 top right, 4 middle
// left, 6 middle right, 7 bottom left, 8 bottom centre, 9 bottom right, anything else the centre. A logo
// larger than the picture gets negative offsets and is cut at the picture's edges.
QPoint WatermarkOrigin(const QSize &picture, const QSize &logo, int position);

// The picture takes the logo when it is at least as wide as the logo's width times widthFactor and at least
// as high as its height times heightFactor (whole pixels, truncated). Factors that are not finite count as 0.
bool PictureTakesLogo(const QSize &picture, const QSize &logo, double widthFactor, double heightFactor);

// Draws the logo at the origin with the opacity (0 to 255, clamped) on top of the logo's own alpha.
bool PaintWatermark(QImage &picture, const QImage &logo, const QPoint &origin, int alpha);

struct WatermarkRequest
{
    QString picturePath;
    QString logoPath;
    int position = 0;
    int alpha = 255;
    double widthFactor = 0;
    double heightFactor = 0;
};

// Reads the picture and the logo by their content, marks the picture and writes it back in its own format
// (a JPEG at the quality it had, a GIF as its first frame); a picture too small for the logo is not
// touched.
WatermarkResult MarkPictureFile(const WatermarkRequest &request);
