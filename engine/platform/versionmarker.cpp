/*
 * Reads the version text out of an ELF executable's own bytes. GetFileVersionText asks an
 * ElfReader for the marker section; the reader checks the header, finds the section table and the
 * table of names, and walks the sections until a name fits. Its reads go through BoundedFile,
 * which has to be opened first, since its size is zero until then. Whatever does not fit on the
 * way ends in an empty text.
 */
#include "engine/platform/versionmarker.h"

#include <QByteArray>
#include <QFile>

#include <optional>

namespace {

// Offsets and sizes of the 64-bit ELF format that the reader needs.
constexpr qint64 ElfHeaderSize = 64;
constexpr qint64 SectionHeaderSize = 64;
constexpr int ElfClass64 = 2;
constexpr int ElfDataLittleEndian = 1;
constexpr quint32 SectionNoBits = 8;      // SHT_NOBITS: the section has no bytes in the file
constexpr quint16 ExtendedIndex = 0xffff; // SHN_XINDEX: the string table's index is in section 0
constexpr qint64 MaxSectionNameBytes = 64;

// Builds the number from its highest byte down: the bytes 34 12 with width 2 give 0x12, then
// 0x1234. The quint8 cast keeps a byte above 0x7f from being sign-extended over the rest. The
// caller must make sure that at + width lies within bytes.
quint64 readLittleEndian(const QByteArray &bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The file read only where asked, every range checked against the file's size first: a header that points
// past the end gives nothing instead of a short read taken for data.
class BoundedFile
{
public:
    explicit BoundedFile(const QString &path) : m_file(path) {}
    bool open() { return m_file.open(QIODevice::ReadOnly) && (m_size = m_file.size()) >= ElfHeaderSize; }

    bool holds(quint64 offset, quint64 length) const
    {
        const quint64 size = quint64(m_size);
        // Subtracting instead of adding avoids a sum that wraps: with size 100 and offset 90, a
        // length of 20 fails because only 10 bytes are left, and a length near 2^64 fails the same
        // way.
        return offset <= size && length <= size - offset;
    }

    std::optional<QByteArray> read(quint64 offset, quint64 length)
    {
        if (!holds(offset, length))
            return std::nullopt;
        if (!m_file.seek(qint64(offset)))
            return std::nullopt;
        QByteArray bytes = m_file.read(qint64(length));
        // The file may have shrunk since its size was taken, so the number of bytes read is
        // checked as well.
        if (quint64(bytes.size()) != length)
            return std::nullopt;
        return bytes;
    }

private:
    QFile m_file;
    qint64 m_size = 0;
};

struct Section
{
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

class ElfReader
{
public:
    explicit ElfReader(const QString &path) : m_file(path) {}

    std::optional<QByteArray> sectionBytes(const QByteArray &wantedName, quint64 maxBytes)
    {
        if (!readHeader())
            return std::nullopt;
        const std::optional<Section> names = section(m_nameTableIndex);
        if (!names || names->type == SectionNoBits)
            return std::nullopt;
        // Section 0 is the reserved entry of the ELF format, so the search starts at 1.
        for (quint64 i = 1; i < m_sectionCount; ++i) {
            const std::optional<Section> candidate = section(i);
            if (!candidate)
                return std::nullopt;
            if (sectionName(*names, candidate->name) != wantedName)
                continue;
            // The first section with the name decides; a later one of the same name is not tried.
            if (candidate->type == SectionNoBits || candidate->size > maxBytes)
                return std::nullopt;
            return m_file.read(candidate->offset, candidate->size);
        }
        return std::nullopt;
    }

private:
    bool readHeader()
    {
        if (!m_file.open())
            return false;
        const std::optional<QByteArray> header = m_file.read(0, ElfHeaderSize);
        // The magic is written as two literals because in a single one the "E" would be taken into
        // the hexadecimal escape.
        if (!header ||
            !header->startsWith("\x7f"
                                "ELF") ||
            header->at(4) != ElfClass64 || header->at(5) != ElfDataLittleEndian)
            return false;
        m_sectionTable = readLittleEndian(*header, 0x28, 8);
        const quint64 entrySize = readLittleEndian(*header, 0x3a, 2);
        const quint64 headerCount = readLittleEndian(*header, 0x3c, 2);
        m_sectionCount = headerCount;
        m_nameTableIndex = readLittleEndian(*header, 0x3e, 2);
        if (m_sectionTable == 0 || entrySize != SectionHeaderSize)
            return false;
        // More sections than the header's field holds, or a string table index beyond it: the real values
        // are in section 0.
        if (headerCount == 0 || m_nameTableIndex == ExtendedIndex) {
            // section() refuses an index at or above m_sectionCount, so the count is 1 while
            // section 0 is read.
            m_sectionCount = 1;
            const std::optional<Section> first = section(0);
            if (!first)
                return false;
            m_sectionCount = headerCount == 0 ? first->size : headerCount;
            if (m_nameTableIndex == ExtendedIndex)
                m_nameTableIndex = first->link;
        }
        // The whole section table lies in the file, or none of it is believed.
        return m_sectionCount > 0 && m_nameTableIndex < m_sectionCount &&
               m_sectionCount <= ~quint64(0) / SectionHeaderSize &&
               m_file.holds(m_sectionTable, m_sectionCount * SectionHeaderSize);
    }

    std::optional<Section> section(quint64 index)
    {
        if (index >= m_sectionCount || index > (~quint64(0) - m_sectionTable) / SectionHeaderSize)
            return std::nullopt;
        const std::optional<QByteArray> bytes =
            m_file.read(m_sectionTable + index * SectionHeaderSize, SectionHeaderSize);
        if (!bytes)
            return std::nullopt;
        // Bytes 8 to 23 of an entry hold the flags and the address, which the reader does not use.
        return Section{.name = quint32(readLittleEndian(*bytes, 0, 4)),
                       .type = quint32(readLittleEndian(*bytes, 4, 4)),
                       .offset = readLittleEndian(*bytes, 24, 8),
                       .size = readLittleEndian(*bytes, 32, 8),
                       .link = quint32(readLittleEndian(*bytes, 40, 4))};
    }

    // The NUL-terminated name at that offset of the string table; empty when it runs past the table.
    QByteArray sectionName(const Section &names, quint32 at)
    {
        if (at >= names.size)
            return {};
        // At most 64 bytes are read, so a name of 64 characters or more shows no NUL and comes
        // back empty, which does not match the marker's name.
        const quint64 length = qMin<quint64>(names.size - at, MaxSectionNameBytes);
        const std::optional<QByteArray> bytes = m_file.read(names.offset + at, length);
        if (!bytes)
            return {};
        const qsizetype end = bytes->indexOf('\0');
        return end < 0 ? QByteArray() : bytes->left(end);
    }

    BoundedFile m_file;
    quint64 m_sectionTable = 0;
    quint64 m_sectionCount = 0;
    quint64 m_nameTableIndex = 0;
};

bool isPrintableAscii(const QByteArray &text)
{
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    for (const char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

} // namespace

QString GetFileVersionText(const QString &file)
{
    const std::optional<QByteArray> section =
        ElfReader(file).sectionBytes(QByteArray(VersionMarkerSection), MaxVersionMarkerBytes);
    if (!section)
        return {};
    const qsizetype end = section->indexOf('\0');
    if (end < 0)
        return {};
    const QByteArray text = section->left(end);
    if (!isPrintableAscii(text))
        return {};
    return QString::fromLatin1(text).trimmed();
}
