/*
 * Builds a RAR archive in memory, as one byte array in file order. Each header is first assembled
 * from its type byte on, then passed to the block helper, which puts the checksum in front. An
 * entry's data follows its header uncompressed, so the packed and unpacked sizes are equal and the
 * data carries its own CRC-32 inside the header.
 */
#include "support/rarwriter.h"

#include <array>

namespace {

quint32 crc32Of(const QByteArray &bytes)
{
    // The table is built once, on the first call. Empty input returns 0, which is therefore the
    // data CRC of a folder.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Low byte first, whatever the host's byte order: 0x4000 becomes 00 40.
void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A block: its CRC (the low 16 bits of the CRC-32 of everything after it) and the header from its type on.
QByteArray block(const QByteArray &fromType)
{
    QByteArray out;
    put16(out, crc32Of(fromType) & 0xFFFF);
    return out + fromType;
}

constexpr quint16 LongBlock = 0x8000; // ADD_SIZE (the packed size) follows the header size
constexpr quint16 DirectoryFlags = 0x00E0;
constexpr quint8 UnixHost = 3;
constexpr quint32 DosTime = 0x58210000; // 1 January 2024, midnight

} // namespace

QByteArray MakeStoredRar(const QList<RarEntry> &entries)
{
    // The length is given because the marker ends in a zero byte, which a length taken from the
    // string would drop.
    QByteArray archive("Rar!\x1A\x07\x00", 7);

    QByteArray mainHeader;
    mainHeader.append(char(0x73));
    put16(mainHeader, 0);  // flags
    put16(mainHeader, 13); // header size
    put16(mainHeader, 0);  // reserved
    put32(mainHeader, 0);
    archive += block(mainHeader);

    for (const RarEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const QByteArray data = entry.kind == RarEntry::Folder ? QByteArray() : entry.data;
        quint32 mode = 0100644;
        if (entry.kind == RarEntry::Folder)
            mode = 040755;
        else if (entry.kind == RarEntry::Symlink)
            mode = 0120777;
        QByteArray header;
        header.append(char(0x74));
        put16(header, LongBlock | (entry.kind == RarEntry::Folder ? DirectoryFlags : 0));
        // The 32 fixed bytes include the two CRC bytes added later by the block helper. The name
        // counts in UTF-8 bytes, so "a.txt" gives 37.
        put16(header, quint32(32 + name.size()));
        put32(header, quint32(data.size())); // packed size
        put32(header, quint32(data.size())); // unpacked size
        header.append(char(UnixHost));
        put32(header, crc32Of(data));
        put32(header, DosTime);
        header.append(char(20));   // version needed: 2.0
        header.append(char(0x30)); // method: store
        put16(header, quint32(name.size()));
        put32(header, mode);
        header += name;
        archive += block(header) + data;
    }

    QByteArray end;
    end.append(char(0x7B));
    put16(end, 0x4000);
    put16(end, 7);
    return archive + block(end);
}
