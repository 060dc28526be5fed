#include "run/picture/jpegmarkers.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace {

// The luminance table of the JPEG standard's example, in natural (row by row) order; encoders scale it by
// the quality.
constexpr std::array<int, 64> StandardLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

// Where the k-th entry of a table as stored (zig-zag order) stands in natural order.
constexpr std::array<int, 64> ZigZagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

int byteAt(const QByteArray &bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes.at(at));
}

// The standard entry at the quality, as the common encoders compute it (baseline: at most 255).
int scaledEntry(int standard, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    const int value = (standard * scale + 50) / 100;
    return value < 1 ? 1 : (value > 255 ? 255 : value);
}

// Table 0 of the file in natural order; false when the file defines none.
bool luminanceTable(const QByteArray &bytes, std::array<int, 64> &table)
{
    if (bytes.size() < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return false;
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (byteAt(bytes, at) != 0xFF)
            return false;
        const int marker = byteAt(bytes, at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the tables come before the first scan
            return false;
        const qsizetype length = (byteAt(bytes, at + 2) << 8) | byteAt(bytes, at + 3);
        const qsizetype end = at + 2 + length;
        if (length < 2 || end > bytes.size())
            return false;
        if (marker == 0xDB) {
            qsizetype p = at + 4;
            while (p < end) {
                const int precision = byteAt(bytes, p) >> 4;
                const int id = byteAt(bytes, p) & 0x0F;
                const qsizetype size = precision ? 128 : 64;
                if (p + 1 + size > end)
                    return false;
                if (id == 0) {
                    for (int k = 0; k < 64; ++k) {
                        const int value =
                            precision ? (byteAt(bytes, p + 1 + 2 * k) << 8) | byteAt(bytes, p + 2 + 2 * k)
                                      : byteAt(bytes, p + 1 + k);
                        table[ZigZagToNatural[k]] = value;
                    }
                    return true;
                }
                p += 1 + size;
            }
        }
        at = end;
    }
    return false;
}

} // namespace

int EstimateJpegQuality(const QByteArray &bytes)
{
    std::array<int, 64> table{};
    if (!luminanceTable(bytes, table))
        return -1;
    int best = -1;
    long bestDistance = std::numeric_limits<long>::max();
    for (int quality = 1; quality <= 100; ++quality) {
        long distance = 0;
        for (int i = 0; i < 64; ++i)
            distance += std::labs(long(table[i]) - scaledEntry(StandardLuminance[i], quality));
        if (distance <= bestDistance) { // ties go to the higher quality
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

bool JpegIsComplete(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    if (size < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return false;
    qsizetype at = 2;
    while (at + 1 < size) {
        if (byteAt(bytes, at) != 0xFF)
            return false;
        const int marker = byteAt(bytes, at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > size)
            return false;
        const qsizetype length = (byteAt(bytes, at + 2) << 8) | byteAt(bytes, at + 3);
        if (length < 2 || at + 2 + length > size)
            return false;
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data of the scan: it runs to the next marker other than a stuffed zero or a restart.
        while (at + 1 < size) {
            if (byteAt(bytes, at) != 0xFF) {
                ++at;
                continue;
            }
            const int next = byteAt(bytes, at + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
            } else if (next == 0xFF) {
                ++at;
            } else {
                break;
            }
        }
    }
    return false;
}
