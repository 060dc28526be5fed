/*
 * Reads a JPEG 2000 picture from memory into a QImage. OpenJPEG pulls its input through three
 * callbacks that share one read position over the caller's byte array. The header is read first,
 * so the declared size and component count can be refused before the costly decode. Only after the
 * decoded components pass a check are their samples brought to eight bits and combined into
 * pixels. Deleters on the OpenJPEG handles let each early return release what was created so far.
 */
#include "run/picture/jp2reader.h"

#include <openjpeg.h>

#include <cstring>
#include <memory>

namespace {

// Starts with zero bytes, so its length of 12 must be passed along; taken as a C string it would
// be empty, and every array starts with an empty one.
const char Jp2Signature[] = "\x00\x00\x00\x0cjP  \r\n\x87\n";
const char CodestreamStart[] = "\xff\x4f\xff\x51";

struct MemoryStream
{
    const QByteArray *bytes;
    qint64 position = 0;
};

OPJ_SIZE_T readBytes(void *buffer, OPJ_SIZE_T count, void *data)
{
    auto *stream = static_cast<MemoryStream *>(data);
    const qint64 left = stream->bytes->size() - stream->position;
    // OpenJPEG recognises the end of the stream by this value, not by a count of 0.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const qint64 n = qMin<qint64>(left, qint64(count));
    std::memcpy(buffer, stream->bytes->constData() + stream->position, size_t(n));
    stream->position += n;
    return OPJ_SIZE_T(n);
}

OPJ_OFF_T skipBytes(OPJ_OFF_T count, void *data)
{
    auto *stream = static_cast<MemoryStream *>(data);
    // The move is cut at both ends and the distance really covered is returned: at position 90 of
    // 100 bytes, a skip of 20 stops at 100 and gives 10.
    const qint64 target = qBound<qint64>(0, stream->position + count, stream->bytes->size());
    const qint64 skipped = target - stream->position;
    stream->position = target;
    return skipped;
}

OPJ_BOOL seekTo(OPJ_OFF_T position, void *data)
{
    auto *stream = static_cast<MemoryStream *>(data);
    if (position < 0 || position > stream->bytes->size())
        return OPJ_FALSE;
    stream->position = position;
    return OPJ_TRUE;
}

// Swallows the library's messages; failures are noticed through return values alone.
void quiet(const char *, void *) {}

struct CodecDeleter
{
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter
{
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter
{
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};

// A sample scaled to eight bits, signed samples moved to start at 0.
int sample8(const opj_image_comp_t &comp, int x, int y)
{
    // A component may be stored at a lower resolution: with dx = 2, pixels 4 and 5 both read
    // column 2. The cap at the last column and row keeps the index inside the data when the
    // component is smaller than the picture.
    const OPJ_UINT32 cx = qMin<OPJ_UINT32>(OPJ_UINT32(x) / qMax<OPJ_UINT32>(1, comp.dx), comp.w - 1);
    const OPJ_UINT32 cy = qMin<OPJ_UINT32>(OPJ_UINT32(y) / qMax<OPJ_UINT32>(1, comp.dy), comp.h - 1);
    qint64 value = comp.data[size_t(cy) * comp.w + cx];
    if (comp.sgnd)
        value += qint64(1) << (comp.prec - 1);
    // Deeper samples lose their low bits (12 bits: 4095 >> 4 = 255); shallower ones are stretched
    // so that their maximum becomes 255 (4 bits: 8 * 255 / 15 = 136).
    if (comp.prec > 8)
        value >>= comp.prec - 8;
    else if (comp.prec < 8)
        value = value * 255 / ((qint64(1) << comp.prec) - 1);
    return int(qBound(qint64(0), value, qint64(255)));
}

QRgb yccToRgb(int y, int cb, int cr)
{
    // Chroma is centred on 128, so cb = cr = 128 gives a grey of value y. Strong colours leave the
    // range and are clamped below: y = 255 with cr = 255 gives a red of about 433, stored as 255.
    const double r = y + 1.402 * (cr - 128);
    const double g = y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128);
    const double b = y + 1.772 * (cb - 128);
    return qRgb(qBound(0, int(r + 0.5), 255), qBound(0, int(g + 0.5), 255), qBound(0, int(b + 0.5), 255));
}

QImage toImage(const opj_image_t &decoded, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const OPJ_UINT32 n = decoded.numcomps;
    const opj_image_comp_t *c = decoded.comps;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One or two components mean grey, the second being its alpha; with three or more, the
            // fourth is the alpha.
            if (n < 3) {
                const int grey = sample8(c[0], x, y);
                line[x] = qRgba(grey, grey, grey, n == 2 ? sample8(c[1], x, y) : 255);
                continue;
            }
            const int a = sample8(c[0], x, y), b = sample8(c[1], x, y), d = sample8(c[2], x, y);
            const QRgb rgb = decoded.color_space == OPJ_CLRSPC_SYCC ? yccToRgb(a, b, d) : qRgb(a, b, d);
            // The mask drops the opaque alpha that qRgb sets, so that the real one can be put in
            // its place.
            line[x] = (rgb & 0xFFFFFF) | (uint(n >= 4 ? sample8(c[3], x, y) : 255) << 24);
        }
    }
    return image;
}

} // namespace

bool IsJpeg2000(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray(Jp2Signature, 12)) || bytes.startsWith(QByteArray(CodestreamStart, 4));
}

Jp2Result ReadJpeg2000(const QByteArray &bytes, qint64 maxBytes, QImage &image)
{
    image = QImage();
    if (!IsJpeg2000(bytes))
        return Jp2Result::Invalid;
    const OPJ_CODEC_FORMAT format =
        bytes.startsWith(QByteArray(Jp2Signature, 12)) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    if (!codec)
        return Jp2Result::Invalid;
    opj_set_info_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return Jp2Result::Invalid;

    // Declared before the stream so that it outlives it. The stream gets only a pointer to it, and
    // no free function, because it lives in this call's frame.
    MemoryStream memory{&bytes};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream)
        return Jp2Result::Invalid;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(bytes.size()));
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);

    opj_image_t *header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header) || !header)
        return Jp2Result::Invalid;
    std::unique_ptr<opj_image_t, ImageDeleter> decoded(header);
    // The corners are unsigned, so the subtraction is done in 64 bits: reversed corners give a
    // negative size, refused below, instead of a huge one.
    const qint64 width = qint64(decoded->x1) - qint64(decoded->x0);
    const qint64 height = qint64(decoded->y1) - qint64(decoded->y0);
    // The extra component in the memory check stands for the finished picture: 4000 x 3000 with
    // three components counts as 4000 * 3000 * 4 * 4 = 192000000 bytes.
    const qint64 components = decoded->numcomps;
    if (width <= 0 || height <= 0 || components < 1 || components > 4)
        return Jp2Result::Invalid;
    // The decoder holds four bytes a sample of every component, and the picture four bytes a pixel.
    if (width > 65535 || height > 65535 || width * height * (components + 1) * 4 > maxBytes)
        return Jp2Result::TooLarge;
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return Jp2Result::Invalid;
    // sample8 relies on these checks: a width of 0 would wrap its column limit, and a precision of
    // 0 would make its shift and its division undefined.
    for (OPJ_UINT32 i = 0; i < decoded->numcomps; ++i) {
        const opj_image_comp_t &comp = decoded->comps[i];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec < 1 || comp.prec > 31)
            return Jp2Result::Invalid;
    }
    image = toImage(*decoded, int(width), int(height));
    return image.isNull() ? Jp2Result::Invalid : Jp2Result::Decoded;
}
