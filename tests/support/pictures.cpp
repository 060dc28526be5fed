/*
 * Builds picture bytes for tests, mostly from one synthetic picture. The encoders go through Qt,
 * giflib or OpenJPEG, and some helpers then patch or extend a finished file at offsets fixed by
 * its format, so that its header says what the encoder did not write. jpeg2000Bytes and cmykJpeg
 * work through files in a temporary folder that goes when they return, so both read the result
 * back into memory first.
 */
#include "support/pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gif_lib.h>
#include <openjpeg.h>
#include <zlib.h>

#include <vector>

QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The divisors are one less than the size, so the last column and row reach 255: at width 16,
    // x = 15 gives 15 * 255 / 15. qMax keeps a side of one pixel from dividing by zero.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / qMax(1, width - 1), y * 255 / qMax(1, height - 1), 128));
    }
    QPainter painter(&image);
    // A fifth of the shorter side but at least one pixel: 10 for 100×50, and 1 for 4×4, where 4 /
    // 5 alone gives 0.
    const int corner = qMax(1, qMin(width, height) / 5);
    painter.fillRect(0, 0, corner, corner, Qt::red);
    painter.fillRect(width - corner, height - corner, corner, corner, Qt::blue);
    return image;
}

QByteArray encodeImage(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Zero and negative values, the default -1 among them, leave the writer at its own default
    // quality.
    if (quality > 0)
        writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // TIFF header (little-endian), one IFD entry: tag 0x0112 (orientation), type SHORT, count 1.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                   // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8); // tag, type, count
    tiff += char(orientation) + QByteArray(3, '\0');   // value
    tiff += QByteArray(4, '\0');                       // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The length counts its own two bytes but not the marker: 6 + 26 bytes of payload make 34. It
    // is stored high byte first, unlike the little-endian TIFF fields inside.
    const quint16 length = quint16(payload.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

namespace {

// giflib's write callback: UserData is the pointer given to EGifOpen, and returning the full
// length reports that all bytes were taken.
int appendGif(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

} // namespace

QByteArray animatedGif()
{
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, appendGif, &error);
    // giflib makes colour maps only in sizes that are a power of two, so the three entries in use
    // are padded to four.
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 0}};
    ColorMapObject *map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 16, 8, 8, 0, map);
    // The frame number doubles as the colour index of the right half: 0 is red, 1 is green.
    for (GifByteType frame = 0; frame < 2; ++frame) {
        // 0x08 is disposal method 2 shifted into its bits; the delay 10, 0 is low byte first in
        // hundredths of a second, so 100 ms. The block applies to the image that follows it, so it
        // is written for each frame.
        const GifByteType control[4] = {0x01 | 0x08, 10, 0, 2}; // transparent entry 2, restore background
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        EGifPutImageDesc(gif, 0, 0, 16, 8, false, nullptr);
        for (int y = 0; y < 8; ++y) {
            GifByteType row[16];
            for (int x = 0; x < 16; ++x)
                row[x] = x < 8 ? 2 : frame;
            EGifPutLine(gif, row, 16);
        }
    }
    GifFreeMapObject(map);
    // Closing writes the trailer through appendGif, so the bytes are complete only after this
    // call.
    EGifCloseFile(gif, &error);
    return out;
}

QByteArray jpeg2000Bytes(const QImage &source, bool codestream)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const OPJ_UINT32 w = OPJ_UINT32(image.width()), h = OPJ_UINT32(image.height());
    opj_image_cmptparm_t parameters[4] = {};
    for (opj_image_cmptparm_t &p : parameters) {
        p.dx = p.dy = 1;
        p.w = w;
        p.h = h;
        p.prec = 8;
    }
    opj_image_t *picture = opj_image_create(4, parameters, OPJ_CLRSPC_SRGB);
    picture->x1 = w;
    picture->y1 = h;
    // Marks the fourth component as opacity rather than one more colour channel.
    picture->comps[3].alpha = 1;
    for (OPJ_UINT32 y = 0; y < h; ++y) {
        for (OPJ_UINT32 x = 0; x < w; ++x) {
            const QRgb pixel = image.pixel(int(x), int(y));
            const size_t i = size_t(y) * w + x;
            picture->comps[0].data[i] = qRed(pixel);
            picture->comps[1].data[i] = qGreen(pixel);
            picture->comps[2].data[i] = qBlue(pixel);
            picture->comps[3].data[i] = qAlpha(pixel);
        }
    }
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(codestream ? "logo.j2k" : "logo.jp2").toLocal8Bit();
    opj_codec_t *codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    // Two resolutions need a single halving, which suits tiny pictures too: 8×8 and 4×4.
    settings.numresolution = 2;
    opj_setup_encoder(codec, &settings, picture);
    opj_stream_t *stream = opj_stream_create_default_file_stream(path.constData(), OPJ_FALSE);
    const bool ok = opj_start_compress(codec, picture, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    // Destroying the stream closes the file, which has to happen before it is read back below.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(picture);
    if (!ok)
        return {};
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray jpeg2000Declaring(quint32 width, quint32 height)
{
    QByteArray bytes = jpeg2000Bytes(testPicture(8, 8), true);
    // SIZ after the start marker: FF51, Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz.
    const qsizetype siz = bytes.indexOf(QByteArray("\xff\x51", 2));
    if (siz < 0)
        return {};
    uchar *data = reinterpret_cast<uchar *>(bytes.data());
    // Three two-byte fields put Xsiz at offset 6, and four-byte fields follow. Without the
    // matching tile size a large picture would be declared as many 8×8 tiles; the coded data stays
    // that of the small picture.
    qToBigEndian(width, data + siz + 6);
    qToBigEndian(height, data + siz + 10);
    qToBigEndian(width, data + siz + 22);
    qToBigEndian(height, data + siz + 26);
    return bytes;
}

QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray bytes = encodeImage(testPicture(4, 4), "png");
    // IHDR: length at 8, type at 12, width at 16, height at 20, its CRC over type and data at 29.
    uchar *data = reinterpret_cast<uchar *>(bytes.data());
    qToBigEndian(width, data + 16);
    qToBigEndian(height, data + 20);
    // The CRC covers 4 bytes of type and 13 of data, so it is taken after both sizes are in place.
    const quint32 crc = quint32(crc32(0, data + 12, 17));
    qToBigEndian(crc, data + 29);
    return bytes;
}

QByteArray cmykJpeg(const QImage &image)
{
    QTemporaryDir dir;
    const QString rgb = dir.filePath("rgb.jpg"), cmyk = dir.filePath("cmyk.jpg");
    image.save(rgb, "jpeg", 90);
    QProcess convert;
    convert.start(QStringLiteral("convert"), {rgb, "-colorspace", "CMYK", cmyk});
    // A command that cannot start makes waitForFinished return false, as does one still running
    // after 30 seconds.
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        return {};
    QFile file(cmyk);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
