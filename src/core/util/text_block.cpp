#include "core/util/text_block.h"

#include <algorithm>

TextBlock::TextBlock(qsizetype units, int texts)
{
    const qsizetype capacity = units + texts;
    auto [header, data] = QTypedArrayData<char16_t>::allocate(capacity);
    m_block = QStringPrivate(header, data, 0);
}

QString TextBlock::add(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (QStringView p : parts)
        size += p.size();
    // A block that cannot hold the text (its owner counted wrong) costs an allocation, nothing more.
    if (!m_block.d_ptr() || m_used + size + 1 > m_block.constAllocatedCapacity()) {
        QString out;
        out.reserve(size);
        for (QStringView p : parts)
            out += p;
        return out;
    }
    char16_t *start = m_block.data() + m_used;
    char16_t *d = start;
    for (QStringView p : parts)
        d = std::copy(p.utf16(), p.utf16() + p.size(), d);
    *d = u'\0';
    m_used += size + 1;
    m_block.d_ptr()->ref();
    return QString(QStringPrivate(m_block.d_ptr(), start, size));
}

qsizetype TextBlock::room() const
{
    return m_block.constAllocatedCapacity() - m_used;
}

namespace {

// A block's code units with its header and the terminator Qt adds to every text allocation in
// 8 KB, one of the sizes the allocator packs many to a page run (a byte more and it takes 10 KB;
// blocks of 16 KB, each a run of pages of its own, measured some 5% more memory than blocks of
// one record each).
constexpr qsizetype kArenaBlockUnits = (8 * 1024 - qsizetype(sizeof(QArrayData))) / qsizetype(sizeof(char16_t)) - 1;

} // namespace

TextBlock &TextArena::room(qsizetype units, int texts)
{
    const qsizetype needed = units + texts;
    if (needed > kArenaBlockUnits / 4) {
        m_own.emplace(units, texts);
        return *m_own;
    }
    if (!m_shared || m_shared->room() < needed)
        m_shared.emplace(kArenaBlockUnits, 0);
    return *m_shared;
}
