/*
 * Checks picture marking from the single steps up to the rule-driven call. The first tests cover
 * reading JPEG data, recognising and decoding pictures, writing GIF, and placing and painting a
 * logo, mostly on pictures made in memory. The fixture then runs MarkPictureFile() on real files
 * and looks at the result code, the pixels under the logo and the bytes left on disk. The last
 * test goes through AddWatermark(), which takes its settings from the job, and
 * LogWatermarkResult(), which turns its number into a log line.
 */
#include "run/picture/gifwriter.h"
#include "run/picture/jp2reader.h"
#include "run/picture/jpegmarkers.h"
#include "run/picture/picturefile.h"
#include "run/picture/watermarkpaint.h"
#include "run/watermark.h"
#include "support/netfixtures.h"
#include "support/pictures.h"
#include "support/printers.h"
#include "support/programfolder.h"
#include "support/recording.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace {

// Goes by the content and not by the suffix, since some tests store a PNG under a .jpg name. A
// file that cannot be read gives a null image, which then fails the callers' size checks.
QImage readBack(const QString &path, QByteArray *format = nullptr)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (format)
        *format = reader.format();
    return reader.read();
}

TEST(JpegMarkers, QualityIsReadFromTheLuminanceTable)
{
    const QImage picture = testPicture(64, 48);
    // The encoder is told the quality, so the estimate can be compared exactly, also at values far
    // from the usual range such as 30 and 100.
    for (int quality : {60, 65, 70, 75, 80, 85, 90, 92, 95, 30, 100})
        EXPECT_EQ(EstimateJpegQuality(encodeImage(picture, "jpeg", quality)), quality) << quality;
    EXPECT_EQ(EstimateJpegQuality(encodeImage(picture, "png")), -1);
    // The length is passed explicitly because the data ends in a zero byte, at which a plain C
    // string would stop.
    EXPECT_EQ(EstimateJpegQuality(QByteArray("\xff\xd8\xff\xdb\x00", 5)), -1);
}

TEST(JpegMarkers, ACutShortFileIsIncomplete)
{
    const QByteArray jpeg = encodeImage(testPicture(64, 48), "jpeg", 80);
    EXPECT_TRUE(JpegIsComplete(jpeg));
    EXPECT_TRUE(JpegIsComplete(jpeg + "trailing bytes"));
    // The end marker of a JPEG is two bytes long, so the last two cuts remove all of it and half
    // of it. The others lose picture data as well.
    for (qsizetype cut : {qsizetype(4), jpeg.size() / 2, jpeg.size() - 2, jpeg.size() - 1})
        EXPECT_FALSE(JpegIsComplete(jpeg.left(cut))) << cut;
    EXPECT_FALSE(JpegIsComplete(QByteArray()));
}

TEST(PictureFile, ReadByContentNotByName)
{
    const QImage picture = testPicture(40, 20);
    const QByteArray jpeg = encodeImage(picture, "jpeg", 85);
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool readable;
        QByteArray format;
    } cases[] = {
        {"jpeg", jpeg, true, "jpeg"},
        {"png", encodeImage(picture, "png"), true, "png"},
        {"bmp", encodeImage(picture, "bmp"), true, "bmp"},
        {"gif", animatedGif(), true, "gif"},
        {"jpeg 2000", jpeg2000Bytes(picture), true, "jp2"},
        {"empty", QByteArray(), false, ""},
        {"html", "<html><body>not found</body></html>", false, ""},
        {"truncated jpeg", jpeg.left(jpeg.size() * 2 / 3), false, ""},
        {"png declaring 20000x20000", pngDeclaring(20000, 20000), false, ""},
        {"jpeg 2000 declaring 60000x60000", jpeg2000Declaring(60000, 60000), false, ""},
    };
    // A new Picture for each case, so the empty format expected after a failure cannot be confused
    // with one left by the case before.
    for (const Case &c : cases) {
        Picture read;
        EXPECT_EQ(ReadPictureBytes(c.bytes, read), c.readable) << c.what;
        EXPECT_EQ(read.format, c.format) << c.what;
    }
    Picture read;
    ASSERT_TRUE(ReadPictureBytes(jpeg, read));
    // The quality is read along with the picture, which is what allows a marked JPEG to be saved
    // as it was.
    EXPECT_EQ(read.jpegQuality, 85);
    EXPECT_EQ(read.image.size(), QSize(40, 20));
}

TEST(PictureFile, ExifOrientationTurnsThePictureUpright)
{
    // Orientation 6: the stored picture is to be turned a quarter clockwise; its red top-left corner ends up
    // top right.
    const QByteArray jpeg = withExifOrientation(encodeImage(testPicture(40, 20), "jpeg", 90), 6);
    Picture read;
    ASSERT_TRUE(ReadPictureBytes(jpeg, read));
    ASSERT_EQ(read.image.size(), QSize(20, 40));
    // Turning a 40x20 picture clockwise moves (x, y) to (19 - y, x), so (18, 1) shows what was
    // stored at (1, 1). The limits are loose because JPEG does not keep exact colours.
    const QColor topRight = read.image.pixelColor(18, 1);
    EXPECT_GT(topRight.red(), 200);
    EXPECT_LT(topRight.blue(), 80);
}

TEST(PictureFile, Jpeg2000LogosDecodeExactly)
{
    QImage logo = testPicture(12, 6).convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel of the 12x6 logo is made fully transparent. Only its alpha is compared
    // later, since the colour under a transparent pixel cannot be seen.
    logo.setPixel(0, 5, qRgba(10, 20, 30, 0));
    // Both forms have to decode alike, the one made with the codestream flag and the one without
    // it.
    for (bool codestream : {false, true}) {
        QImage decoded;
        ASSERT_EQ(ReadJpeg2000(jpeg2000Bytes(logo, codestream), 1 << 20, decoded), Jp2Result::Decoded);
        EXPECT_EQ(decoded.size(), logo.size());
        EXPECT_EQ(decoded.pixel(3, 2), logo.pixel(3, 2));
        EXPECT_EQ(qAlpha(decoded.pixel(0, 5)), 0);
    }
    QImage none;
    // 20000 x 20000 is 400,000,000 pixels against a limit of 134,217,728. Too large is a result of
    // its own, apart from data that is broken or no picture.
    EXPECT_EQ(ReadJpeg2000(jpeg2000Declaring(20000, 20000), qint64(128) << 20, none), Jp2Result::TooLarge);
    EXPECT_EQ(ReadJpeg2000(jpeg2000Bytes(logo).left(60), 1 << 20, none), Jp2Result::Invalid);
    EXPECT_EQ(ReadJpeg2000("not a picture", 1 << 20, none), Jp2Result::Invalid);
}

TEST(GifWriter, OneFrameWithItsTransparentEntry)
{
    // Few colours keep their exact values; a gradient is reduced to a palette close to it.
    QImage few(10, 4, QImage::Format_ARGB32);
    few.fill(qRgb(12, 34, 56));
    few.setPixel(1, 1, qRgba(0, 0, 0, 0));
    few.setPixel(2, 2, qRgb(200, 100, 50));
    QImage many = testPicture(64, 64).convertToFormat(QImage::Format_ARGB32);
    many.setPixel(5, 5, qRgba(1, 2, 3, 0));
    // The 10x4 picture stands for the exact case and the 64x64 one for the reduced palette. The
    // width tells them apart in the checks below.
    for (const QImage &image : {few, many}) {
        const QByteArray gif = EncodeGif(image);
        ASSERT_FALSE(gif.isEmpty());
        QBuffer buffer;
        buffer.setData(gif);
        QImageReader reader(&buffer, "gif");
        EXPECT_EQ(reader.imageCount(), 1);
        const QImage back = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(back.size(), image.size());
        // The points serve both pictures: (40, 20) lies outside the small one and is skipped
        // there.
        for (QPoint p : {QPoint(0, 0), QPoint(2, 2), QPoint(40, 20)}) {
            if (!image.rect().contains(p))
                continue;
            const QRgb want = image.pixel(p), got = back.pixel(p);
            // The differences of the three channels are added up. The sum must be 0 with few
            // colours and may reach 40 where the palette only comes close.
            EXPECT_LE(std::abs(qRed(want) - qRed(got)) + std::abs(qGreen(want) - qGreen(got)) +
                          std::abs(qBlue(want) - qBlue(got)),
                      image.width() == 10 ? 0 : 40);
        }
        EXPECT_EQ(qAlpha(back.pixel(image.width() == 10 ? QPoint(1, 1) : QPoint(5, 5))), 0);
    }
}

TEST(WatermarkPaint, PositionsAndTheSizeTest)
{
    const QSize picture(100, 50), logo(20, 10);
    struct Case
    {
        int position;
        QPoint origin;
    } cases[] = {{1, {0, 0}},   {2, {40, 0}}, {3, {80, 0}},  {4, {0, 20}},  {5, {40, 20}}, {0, {40, 20}},
                 {6, {80, 20}}, {7, {0, 40}}, {8, {40, 40}}, {9, {80, 40}}, {42, {40, 20}}};
    // Positions 1 to 9 run row by row from the top left. The free space is 100 - 20 = 80 across
    // and 50 - 10 = 40 down, so 9 gives (80, 40) and 5 gives half of each, (40, 20). Numbers
    // outside the grid, here 0 and 42, mean the centre.
    for (const Case &c : cases)
        EXPECT_EQ(WatermarkOrigin(picture, logo, c.position), c.origin) << c.position;
    // A logo larger than the picture hangs over its edges, cut off there.
    EXPECT_EQ(WatermarkOrigin(QSize(10, 10), QSize(15, 13), 9), QPoint(-5, -3));
    // The halves are cut towards zero: (10 - 15) / 2 gives -2 and (10 - 13) / 2 gives -1.
    EXPECT_EQ(WatermarkOrigin(QSize(10, 10), QSize(15, 13), 5), QPoint(-2, -1));

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Fit
    {
        QSize picture;
        double w, h;
        bool takes;
    } fits[] = {{{1, 1}, 1, 1, false},     {{20, 10}, 1, 1, true},      {{19, 10}, 1, 1, false},
                {{1, 1}, 0, 0, true},      {{100, 50}, 1e30, 1, false}, {{1, 1}, nan, inf, true},
                {{39, 10}, 1.99, 1, true}, {{5, 5}, -2, -2, true}};
    // The picture must be at least the logo's size times the factors, with the product cut to a
    // whole number: 20 x 1.99 = 39.8 counts as 39, so a width of 39 passes. Zero and negative
    // factors ask for nothing, and neither do NaN and infinity, while 1e30 must come out as too
    // large and not overflow into a small number.
    for (const Fit &f : fits)
        EXPECT_EQ(PictureTakesLogo(f.picture, logo, f.w, f.h), f.takes) << f.w << " " << f.h;
}

TEST(WatermarkPaint, OpacityOnTopOfTheLogosAlphaIsClamped)
{
    QImage logo(4, 4, QImage::Format_ARGB32);
    logo.fill(qRgba(255, 255, 255, 255));
    logo.setPixel(0, 0, qRgba(255, 255, 255, 0));
    // Paints the white logo on black at (2, 2), so picture pixel (3, 3) lies under the opaque logo
    // pixel (1, 1), and (2, 2) under the transparent corner.
    const auto paint = [&](int alpha) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::black);
        EXPECT_TRUE(PaintWatermark(picture, logo, QPoint(2, 2), alpha));
        return picture;
    };
    EXPECT_EQ(paint(300), paint(255));
    EXPECT_EQ(paint(-5), paint(0));
    EXPECT_EQ(paint(0).pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(paint(255).pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(paint(255).pixel(2, 2), qRgb(0, 0, 0)); // the logo's own transparent pixel
    // White at 128 of 255 over black gives 128; the tolerance leaves room for rounding.
    EXPECT_NEAR(qRed(paint(128).pixel(3, 3)), 128, 2);
}

// Works on real files in a temporary folder. The logo is a plain green 8x8 square, so a test
// recognises marked pixels by their colour.
class MarkPictureFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logo = dir.filePath("logo.png");
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(qRgba(0, 255, 0, 255));
        ASSERT_TRUE(writeTestFile(logo, encodeImage(mark, "png")));
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        writeTestFile(path, bytes);
        return path;
    }
    WatermarkResult mark(const QString &path, const QString &logoPath, double factor = 1)
    {
        // Bottom right at full opacity, so a pixel under the logo takes the logo's own colour. The
        // factor decides how large the picture has to be in relation to the logo.
        return MarkPictureFile({.picturePath = path,
                                .logoPath = logoPath,
                                .position = 9,
                                .alpha = 255,
                                .widthFactor = factor,
                                .heightFactor = factor});
    }

    QTemporaryDir dir;
    // The path of the logo file, not the picture itself.
    QString logo;
};

TEST_F(MarkPictureFileTest, PicturesAreMarkedInTheirOwnFormat)
{
    const QImage picture = testPicture(60, 40);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray format;
    } cases[] = {
        {"photo.jpg", encodeImage(picture, "jpeg", 92), "jpeg"},
        {"drawing.png", encodeImage(picture, "png"), "png"},
        {"png-named.jpg", encodeImage(picture, "png"), "png"},
        {"old.bmp", encodeImage(picture, "bmp"), "bmp"},
        {"cmyk.jpg", cmykJpeg(picture), "jpeg"},
    };
    for (const Case &c : cases) {
        // An encoder that failed would give empty bytes, and the case would then test a broken
        // picture instead of the format it names.
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        const QString path = file(c.name, c.bytes);
        EXPECT_EQ(mark(path, logo), WatermarkResult::Done) << c.name;
        QByteArray format;
        const QImage marked = readBack(path, &format);
        EXPECT_EQ(format, c.format) << c.name;
        ASSERT_EQ(marked.size(), picture.size()) << c.name;
        // The logo's origin is (60 - 8, 40 - 8) = (52, 32), so this pixel lies well inside it,
        // away from the edge where JPEG mixes colours.
        const QColor corner = marked.pixelColor(57, 37); // under the logo, bottom right
        EXPECT_GT(corner.green(), 200) << c.name;
        EXPECT_LT(corner.blue(), 80) << c.name;
    }
    // The JPEG keeps the quality it had.
    EXPECT_EQ(EstimateJpegQuality(readTestFile(dir.filePath("photo.jpg"))), 92);
    // Marking must not leave a temporary file beside the pictures.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter(".tmp").isEmpty());
}

TEST_F(MarkPictureFileTest, AnAnimatedGifBecomesItsMarkedFirstFrame)
{
    const QString path = file("anim.gif", animatedGif());
    // The fixture's 8x8 logo would cover the whole right half of this 16x8 picture. A 4x4 one
    // starts at (12, 4) and leaves (9, 0) free to show the frame's own colour.
    QImage small(4, 4, QImage::Format_ARGB32);
    small.fill(qRgb(0, 255, 0));
    EXPECT_EQ(mark(path, file("small.png", encodeImage(small, "png"))), WatermarkResult::Done);
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "gif");
    EXPECT_EQ(reader.imageCount(), 1);
    const QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(frame.size(), QSize(16, 8));
    EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0);        // the transparent half stays transparent
    EXPECT_EQ(frame.pixel(9, 0), qRgb(255, 0, 0));  // the first frame's colour
    EXPECT_EQ(frame.pixel(15, 7), qRgb(0, 255, 0)); // the logo in the corner
}

TEST_F(MarkPictureFileTest, BadPicturesAndLogosAreLeftAlone)
{
    const QByteArray jpeg = encodeImage(testPicture(60, 40), "jpeg", 80);
    const QString good = file("good.jpg", jpeg);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString logoPath;
        WatermarkResult result;
    } cases[] = {
        {"empty.jpg", QByteArray(), logo, WatermarkResult::BadPicture},
        {"page.png", "<html>404</html>", logo, WatermarkResult::BadPicture},
        {"huge.png", pngDeclaring(20000, 20000), logo, WatermarkResult::BadPicture},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), logo, WatermarkResult::BadPicture},
        {"nologo.jpg", jpeg, dir.filePath("missing.png"), WatermarkResult::MissingLogo},
        {"badlogo.jpg", jpeg, file("bad-logo.png", "GIF89a broken"), WatermarkResult::BadLogo},
        {"hugelogo.jpg", jpeg, file("huge.jp2", jpeg2000Declaring(30000, 30000)), WatermarkResult::BadLogo},
    };
    // Whatever the reason for the refusal, the file must hold the same bytes afterwards, also
    // where the picture is fine and the logo is not.
    for (const Case &c : cases) {
        const QString path = file(c.name, c.bytes);
        EXPECT_EQ(mark(path, c.logoPath), c.result) << c.name;
        EXPECT_EQ(readTestFile(path), c.bytes) << c.name;
    }
    EXPECT_EQ(mark(dir.filePath("none.jpg"), logo), WatermarkResult::MissingPicture);

    // Too small for the logo: nothing is written. A JPEG 2000 logo marks like any other.
    const QString tiny = file("tiny.png", encodeImage(testPicture(1, 1), "png"));
    const QByteArray tinyBytes = readTestFile(tiny);
    // The 1x1 picture is smaller than the 8x8 logo at factor 1. This counts as Done, so Done does
    // not mean that the file was changed.
    EXPECT_EQ(mark(tiny, logo), WatermarkResult::Done);
    EXPECT_EQ(readTestFile(tiny), tinyBytes);
    QImage greenLogo(8, 8, QImage::Format_ARGB32);
    greenLogo.fill(qRgb(0, 255, 0));
    EXPECT_EQ(mark(good, file("logo.jp2", jpeg2000Bytes(greenLogo))), WatermarkResult::Done);
    EXPECT_GT(readBack(good).pixelColor(58, 38).green(), 200);
}

TEST_F(MarkPictureFileTest, AFailedWriteLeavesTheOriginal)
{
    // Noise does not compress: the marked picture is far larger than the limit below.
    QImage noise(200, 200, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so about the same file size, on each run.
    QRandomGenerator random(17);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000);
    }
    const QByteArray png = encodeImage(noise, "png");
    ASSERT_GT(png.size(), 20000);
    const QString path = file("big.png", png);
    // Files may not grow past 1 KiB while marking: the write fails as on a full or read-only disk (a root
    // test process ignores permissions).
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Going past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write return an error that the marking can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const WatermarkResult result = mark(path, logo);
    // The limit holds for the whole process, including the test's own output files, so it is
    // lifted before anything is checked or reported.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, WatermarkResult::Failed);
    EXPECT_EQ(readTestFile(path), png);
    // Hidden files are listed too, so a temporary file with a leading dot would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) // the picture and the logo
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

TEST_F(MarkPictureFileTest, AddWatermarkReadsTheIntermediateRule)
{
    RecordingLogSink log;
    TRDataFile job;
    TRDataKey &rule = job.datakey;
    const QString photo = file("a.jpg", encodeImage(testPicture(60, 40), "jpeg", 80));
    EXPECT_EQ(AddWatermark(job, photo), 0); // marking off
    rule.imgmark = true;
    // No logo is set yet, and still the result is 0: a file that is no picture is passed over
    // before missing settings are reported.
    EXPECT_EQ(AddWatermark(job, file("a.txt", "text")), 0);
    // Marking is on but no logo file is named, which is result 1, the line about incomplete
    // settings further down.
    EXPECT_EQ(AddWatermark(job, photo), 1);
    rule.imgmarkfilename = logo;
    rule.imgwzrandom = true;
    rule.imgalpha = 255;
    // All settings are there now, so the missing picture is what gets reported, as 2.
    EXPECT_EQ(AddWatermark(job, dir.filePath("gone.png")), 2);
    EXPECT_EQ(AddWatermark(job, photo), 0);
    // Results 1 to 6 log one line each and 0 logs none, hence six lines, with the line for result
    // n at index n - 1. Index 3 is therefore result 4.
    for (int result = 1; result <= 6; ++result)
        LogWatermarkResult(result);
    LogWatermarkResult(0);
    ASSERT_EQ(log.lines.size(), 6);
    EXPECT_EQ(log.lines.at(0).text, QStringLiteral("警告：水印参数不全"));
    EXPECT_EQ(log.lines.at(5).text, QStringLiteral("警告：水印处理失败"));
    EXPECT_EQ(log.lines.at(3).colour, LogColour::Purple);
}

} // namespace
