#pragma once

#include <QString>
#include <QStringView>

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

    QString copy(QStringView text);

private:
    void releaseBlock();

    QTypedArrayData<char16_t> *m_header = nullptr;
    char16_t *m_data = nullptr;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
    int m_unclaimedReferences = 0;
};
