#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

// Copies of many short texts, such as the values a rule takes out of a page, made into a few shared blocks
// instead of one allocation each. Every copy is an ordinary QString: it ends in a NUL, counts its
// references to the block it lies in and copies itself out before it is changed while others share that
// block. A block lives while any copy in it does; blocks are small, so a copy kept long holds little more
// than itself. Texts too long for a block get their own allocation.
class TextBlockCopier
{
public:
    TextBlockCopier() = default;
    ~TextBlockCopier();
    TextBlockCopier(const TextBlockCopier &) = delete;
    TextBlockCopier &operator=(const TextBlockCopier &) = delete;

    QString copy(QStringView text)
    {
        const qsizetype size = text.size();
        if (size == 0 || size + 1 > m_capacity - m_used || m_unclaimedReferences == 0)
            return copyElsewhere(text);
        char16_t *const start = m_data + m_used;
        copyUnits(start, text.utf16(), size);
        start[size] = u'\0';
        m_used += size + 1;
        --m_unclaimedReferences;
        return QString(QString::DataPointer(m_header, start, size));
    }

private:
    // Copies short texts inline, eight units at a time: a call of the library's memcpy costs more than
    // copying a value of a few dozen characters, the more so between runs of a JIT-compiled pattern.
    static void copyUnits(char16_t *to, const char16_t *from, qsizetype count)
    {
        for (; count >= 8; count -= 8, to += 8, from += 8)
            std::memcpy(to, from, 8 * sizeof(char16_t));
        for (; count > 0; --count)
            *to++ = *from++;
    }
    // An empty text, one too long for a block, or a full block.
    QString copyElsewhere(QStringView text);
    void releaseBlock();

    QTypedArrayData<char16_t> *m_header = nullptr;
    char16_t *m_data = nullptr;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
    int m_unclaimedReferences = 0;
};
