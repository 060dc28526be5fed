#include "engine/text/textblock.h"

#include <cstring>

namespace {

constexpr qsizetype BlockUnits = 4096;
// Every copy takes at least two units (a character and the NUL).
constexpr int MostCopiesPerBlock = int(BlockUnits / 2);

} // namespace

TextBlockCopier::~TextBlockCopier()
{
    releaseBlock();
}

// A block is taken with a reference for every copy it could hold besides the copier's own, so that making a
// copy costs no atomic operation; the references no copy claimed are given back when the copier lets go.
// Until then the block counts more references than it has, never fewer: a copy changed meanwhile only copies
// itself out once more than it needed to.
void TextBlockCopier::releaseBlock()
{
    if (!m_header)
        return;
    const int unclaimed = m_unclaimedReferences + 1;
    if (m_header->ref_.fetchAndSubOrdered(unclaimed) == unclaimed)
        QTypedArrayData<char16_t>::deallocate(m_header);
    m_header = nullptr;
    m_data = nullptr;
    m_used = m_capacity = 0;
    m_unclaimedReferences = 0;
}

QString TextBlockCopier::copyElsewhere(QStringView text)
{
    const qsizetype size = text.size();
    if (size == 0)
        return QString();
    if (size + 1 > BlockUnits / 4)
        return text.toString();
    releaseBlock();
    auto [header, data] = QTypedArrayData<char16_t>::allocate(BlockUnits);
    if (!header)
        return text.toString();
    header->ref_.fetchAndAddRelaxed(MostCopiesPerBlock);
    m_header = header;
    m_data = data;
    m_capacity = header->constAllocatedCapacity();
    m_unclaimedReferences = MostCopiesPerBlock;
    return copy(text);
}
