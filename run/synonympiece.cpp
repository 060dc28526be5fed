#include "run/synonympiece.h"

#include "engine/text/text.h"

#include <algorithm>

namespace {

constexpr qsizetype BlockSize = 2048;

// Bit positions of a character and of a pair of characters in a block's bitmap. Different keys may share a
// bit; that only costs a needless look into the block.
quint32 unitBit(char16_t unit)
{
    return (quint32(unit) * 0x9E3779B1u) >> 16;
}

quint32 pairBit(char16_t first, char16_t second)
{
    return ((quint32(first) << 16 | second) * 0x85EBCA6Bu) >> 16;
}

bool splitsPair(const QString &before, const QString &after)
{
    return !before.isEmpty() && !after.isEmpty() && before.back().isHighSurrogate() &&
           after.front().isLowSurrogate();
}

bool hasSurrogates(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

} // namespace

struct SynonymPiece::Needle
{
    QString text;
    std::vector<quint32> bits; // every bit a block holding the needle has set

    explicit Needle(const QString &folded) : text(folded)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            bits.push_back(unitBit(text.at(i).unicode()));
            if (i + 1 < text.size())
                bits.push_back(pairBit(text.at(i).unicode(), text.at(i + 1).unicode()));
        }
        std::sort(bits.begin(), bits.end());
        bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
    }
};

SynonymPiece::SynonymPiece(const QString &text)
{
    appendBlocks(text);
    updateStarts();
}

SynonymPiece::Block SynonymPiece::makeBlock(QString text, QString folded)
{
    Block block{std::move(text), std::move(folded), std::vector<quint64>(BitmapBits / 64, 0), false};
    if (block.folded.size() != block.text.size())
        block.folded = foldCase(block.text);
    block.plain = !hasSurrogates(block.text);
    const char16_t *units = reinterpret_cast<const char16_t *>(block.folded.constData());
    const qsizetype size = block.folded.size();
    auto set = [&](quint32 bit) { block.bitmap[bit >> 6] |= quint64(1) << (bit & 63); };
    for (qsizetype i = 0; i < size; ++i) {
        set(unitBit(units[i]));
        if (i + 1 < size)
            set(pairBit(units[i], units[i + 1]));
    }
    return block;
}

// Cuts text into blocks, never between the two halves of a surrogate pair: folding a block on its own then
// gives the same units as folding the whole piece.
void SynonymPiece::appendBlocks(const QString &text, const QString &folded)
{
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype cut = std::min(text.size(), at + BlockSize);
        if (cut < text.size() && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
            ++cut;
        m_blocks.push_back(makeBlock(text.mid(at, cut - at), folded.mid(at, cut - at)));
        at = cut;
    }
}

void SynonymPiece::updateStarts()
{
    m_starts.assign(1, 0);
    for (const Block &block : m_blocks)
        m_starts.push_back(m_starts.back() + block.text.size());
}

qsizetype SynonymPiece::size() const
{
    return m_starts.back();
}

QString SynonymPiece::text() const
{
    QString out;
    out.reserve(size());
    for (const Block &block : m_blocks)
        out += block.text;
    return out;
}

qsizetype SynonymPiece::blockAt(qsizetype position) const
{
    return std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin() - 1;
}

bool SynonymPiece::matchesAt(qsizetype position, const Needle &needle) const
{
    if (position < 0 || position + needle.text.size() > size())
        return false;
    qsizetype block = blockAt(position);
    qsizetype offset = position - m_starts[block];
    for (const QChar wanted : needle.text) {
        while (offset >= m_blocks[block].folded.size()) {
            ++block;
            offset = 0;
        }
        if (m_blocks[block].folded.at(offset) != wanted)
            return false;
        ++offset;
    }
    return true;
}

// An occurrence lying wholly inside the block, starting at or after the local offset from.
qsizetype SynonymPiece::findInBlock(qsizetype index, qsizetype from, const Needle &needle) const
{
    const Block &block = m_blocks[index];
    if (block.folded.size() - from < needle.text.size())
        return -1;
    for (const quint32 bit : needle.bits)
        if (!(block.bitmap[bit >> 6] & (quint64(1) << (bit & 63))))
            return -1;
    return block.folded.indexOf(needle.text, from);
}

// An occurrence starting in the block at or after from and running past its end. It holds the block's last
// character followed by the next block's first one, which picks the few places worth comparing.
qsizetype SynonymPiece::findAcrossEnd(qsizetype index, qsizetype from, const Needle &needle) const
{
    const qsizetype length = needle.text.size();
    const qsizetype end = m_starts[index + 1];
    if (length < 2 || end >= size())
        return -1;
    const QChar last = m_blocks[index].folded.back();
    const QChar next = m_blocks[index + 1].folded.front();
    from = std::max(from, m_starts[index]);
    for (qsizetype k = length - 2; k >= 0; --k) {
        const qsizetype start = end - 1 - k;
        if (start < from || needle.text.at(k) != last || needle.text.at(k + 1) != next)
            continue;
        if (matchesAt(start, needle))
            return start;
    }
    return -1;
}

qsizetype SynonymPiece::findFrom(qsizetype position, const Needle &needle) const
{
    if (position >= size())
        return -1;
    for (qsizetype block = blockAt(position); block < qsizetype(m_blocks.size()); ++block) {
        const qsizetype from = std::max(position, m_starts[block]);
        const qsizetype inside = findInBlock(block, from - m_starts[block], needle);
        if (inside >= 0)
            return m_starts[block] + inside;
        const qsizetype across = findAcrossEnd(block, from, needle);
        if (across >= 0)
            return across;
    }
    return -1;
}

bool SynonymPiece::replaceAll(const QString &foldedOld, const QString &newText)
{
    if (foldedOld.isEmpty())
        return false;
    const Needle needle(foldedOld);
    std::vector<qsizetype> found;
    for (qsizetype at = findFrom(0, needle); at >= 0; at = findFrom(at + foldedOld.size(), needle))
        found.push_back(at);
    if (found.empty())
        return false;
    rebuild(found, foldedOld.size(), newText);
    return true;
}

// The run with the occurrences first to end (positions in the piece, run starting at base) replaced.
QString SynonymPiece::replaceAt(const QString &run, const std::vector<qsizetype> &found, size_t first,
                                size_t end, qsizetype base, qsizetype length, const QString &newText)
{
    QString replaced;
    replaced.reserve(run.size() + qsizetype(end - first) * (newText.size() - length));
    qsizetype copied = 0;
    for (size_t i = first; i < end; ++i) {
        replaced += QStringView(run).mid(copied, found[i] - base - copied);
        replaced += newText;
        copied = found[i] - base + length;
    }
    replaced += QStringView(run).mid(copied);
    return replaced;
}

// Rebuilds the runs of blocks that the occurrences touch (an occurrence across a block end joins its blocks
// into one run); every other block stays as it is.
void SynonymPiece::rebuild(const std::vector<qsizetype> &found, qsizetype length, const QString &newText)
{
    const bool newPlain = !hasSurrogates(newText);
    const QString newFolded = newPlain ? foldCase(newText) : QString();
    std::vector<Block> untouched;
    untouched.swap(m_blocks);
    qsizetype nextBlock = 0;
    size_t occurrence = 0;
    while (occurrence < found.size()) {
        const qsizetype firstBlock = blockAt(found[occurrence]);
        qsizetype lastBlock = blockAt(found[occurrence] + length - 1);
        size_t endOccurrence = occurrence + 1;
        while (endOccurrence < found.size() && blockAt(found[endOccurrence]) <= lastBlock) {
            lastBlock = std::max(lastBlock, blockAt(found[endOccurrence] + length - 1));
            ++endOccurrence;
        }
        for (; nextBlock < firstBlock; ++nextBlock)
            m_blocks.push_back(std::move(untouched[nextBlock]));
        // Without surrogates anywhere near, folding is one unit for one unit and the folded copy is
        // replaced alongside the text instead of folded again.
        bool plain = newPlain;
        QString run;
        QString runFolded;
        for (qsizetype block = firstBlock; block <= lastBlock; ++block) {
            run += untouched[block].text;
            runFolded += untouched[block].folded;
            plain = plain && untouched[block].plain;
        }
        const qsizetype base = m_starts[firstBlock];
        const QString replaced = replaceAt(run, found, occurrence, endOccurrence, base, length, newText);
        appendBlocks(replaced,
                     plain ? replaceAt(runFolded, found, occurrence, endOccurrence, base, length, newFolded)
                           : QString());
        nextBlock = lastBlock + 1;
        occurrence = endOccurrence;
    }
    for (; nextBlock < qsizetype(untouched.size()); ++nextBlock)
        m_blocks.push_back(std::move(untouched[nextBlock]));
    keepPairsWhole();
    updateStarts();
}

// A replacement may leave a high surrogate at the end of one block and a low one at the start of the next;
// such blocks are joined so that the pair is folded as one character, as in the whole piece.
void SynonymPiece::keepPairsWhole()
{
    for (size_t i = 1; i < m_blocks.size();) {
        if (splitsPair(m_blocks[i - 1].text, m_blocks[i].text)) {
            m_blocks[i - 1] = makeBlock(m_blocks[i - 1].text + m_blocks[i].text, QString());
            m_blocks.erase(m_blocks.begin() + i);
            continue;
        }
        ++i;
    }
}
