/*
 * Turns a QImage into the bytes of a GIF with a single picture, or into an empty array when a step
 * fails. EncodeGif first has buildPalette make a table of 256 colours and one index per pixel,
 * exact if the opaque colours fit and quantised otherwise. It then calls giflib in the order the
 * format needs: screen, transparency extension if wanted, image description, rows, close. giflib
 * hands its output to appendOutput, which collects it in a QByteArray that is complete only once
 * closing has succeeded.
 */
#include "run/picture/gifwriter.h"

#include <QHash>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace {

constexpr int PaletteSize = 256;

struct Palette
{
    std::vector<GifColorType> colours;
    std::vector<GifByteType> indices; // one per pixel, row by row
    int transparent = -1;
};

// GIF knows no partial transparency: alpha 0 to 127 becomes transparent, 128 to 255 solid.
bool isTransparent(QRgb pixel)
{
    return qAlpha(pixel) < 128;
}

// The exact palette when the opaque pixels use few enough colours.
bool exactPalette(const QImage &image, int room, Palette &palette)
{
    QHash<QRgb, int> indexOf;
    palette.indices.resize(size_t(image.width()) * size_t(image.height()));
    size_t p = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++p) {
            if (isTransparent(line[x]))
                continue;
            // The alpha is dropped, so one colour with alpha 200 and 255 takes a single entry.
            const QRgb colour = line[x] & 0xFFFFFF;
            auto it = indexOf.constFind(colour);
            if (it == indexOf.cend()) {
                if (indexOf.size() >= room)
                    return false;
                // The size before the insertion is also the place the colour gets in
                // palette.colours by the push below.
                it = indexOf.insert(colour, int(indexOf.size()));
                palette.colours.push_back(
                    {GifByteType(qRed(colour)), GifByteType(qGreen(colour)), GifByteType(qBlue(colour))});
            }
            palette.indices[p] = GifByteType(it.value());
        }
    }
    return true;
}

// A palette reduced by giflib's median-cut quantiser.
bool quantisedPalette(const QImage &image, int room, Palette &palette)
{
    const size_t count = size_t(image.width()) * size_t(image.height());
    std::vector<GifByteType> red(count), green(count), blue(count);
    size_t p = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++p) {
            red[p] = GifByteType(qRed(line[x]));
            green[p] = GifByteType(qGreen(line[x]));
            blue[p] = GifByteType(qBlue(line[x]));
        }
    }
    // Goes in as the number of colours allowed and comes back as the number used.
    int size = room;
    std::vector<GifColorType> map(PaletteSize);
    palette.indices.resize(count);
    if (GifQuantizeBuffer(unsigned(image.width()), unsigned(image.height()), &size, red.data(), green.data(),
                          blue.data(), palette.indices.data(), map.data()) != GIF_OK)
        return false;
    palette.colours.assign(map.begin(), map.begin() + size);
    return true;
}

bool buildPalette(const QImage &image, Palette &palette)
{
    bool anyTransparent = false;
    for (int y = 0; y < image.height() && !anyTransparent; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (isTransparent(line[x])) {
                anyTransparent = true;
                break;
            }
        }
    }
    // One entry is held back for transparency, so its index still fits: 255 colours fill 0 to 254
    // and 255 is left.
    const int room = anyTransparent ? PaletteSize - 1 : PaletteSize;
    if (!exactPalette(image, room, palette)) {
        // The exact attempt gives up midway and leaves a partly filled palette behind.
        palette = {};
        if (!quantisedPalette(image, room, palette))
            return false;
    }
    if (anyTransparent) {
        palette.transparent = int(palette.colours.size());
        palette.colours.push_back({0, 0, 0});
        size_t p = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, ++p) {
                // Replaces the index set before, which for these pixels was a zero or the
                // quantiser's choice.
                if (isTransparent(line[x]))
                    palette.indices[p] = GifByteType(palette.transparent);
            }
        }
    }
    palette.colours.resize(PaletteSize, GifColorType{0, 0, 0}); // a GIF colour table has 2^n entries
    return true;
}

// giflib's write callback; returning less than length would count as a write error.
int appendOutput(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Closes the handle on the early returns, where the output is dropped and the result of closing
// does not matter.
struct GifCloser
{
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

} // namespace

QByteArray EncodeGif(const QImage &source)
{
    // GIF stores width and height in 16 bits each.
    if (source.isNull() || source.width() > 65535 || source.height() > 65535)
        return {};
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Palette palette;
    if (!buildPalette(image, palette))
        return {};

    // Declared before the handle so that it outlives it: closing on an early return still writes
    // here.
    QByteArray out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, appendOutput, &error));
    if (!gif)
        return {};
    ColorMapObject *map = GifMakeMapObject(PaletteSize, palette.colours.data());
    if (!map)
        return {};
    // Must precede the screen description, which writes the header; the transparency extension
    // needs version 89a.
    EGifSetGifVersion(gif.get(), true);
    const bool described = EGifPutScreenDesc(gif.get(), image.width(), image.height(), 8, 0, map) == GIF_OK;
    // giflib keeps its own copy of the table, so this one is freed on success and failure alike.
    GifFreeMapObject(map);
    if (!described)
        return {};
    if (palette.transparent >= 0) {
        // Graphic control extension: no disposal, no delay, the transparent entry.
        const GifByteType control[4] = {0x01, 0, 0, GifByteType(palette.transparent)};
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK)
            return {};
    }
    if (EGifPutImageDesc(gif.get(), 0, 0, image.width(), image.height(), false, nullptr) != GIF_OK)
        return {};
    for (int y = 0; y < image.height(); ++y) {
        GifByteType *row = palette.indices.data() + size_t(y) * size_t(image.width());
        if (EGifPutLine(gif.get(), row, image.width()) != GIF_OK)
            return {};
    }
    // Released first so that GifCloser does not close it a second time. Closing writes the end of
    // the file, so its result decides whether the bytes are usable.
    GifFileType *finished = gif.release();
    if (EGifCloseFile(finished, &error) != GIF_OK)
        return {};
    return out;
}
