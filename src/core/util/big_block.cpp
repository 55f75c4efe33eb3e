#include "core/util/big_block.h"

#include <boost/json/memory_resource.hpp>

#include <QFile>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace big_block {

void adviseHugePages(void *p, size_t bytes)
{
    const auto begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHugePage - 1);
    // Advice only: where the system has no huge pages to give, the pages are ordinary ones.
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

Block::Block(size_t bytes)
    : m_size(bytes)
{
    if (bytes < kHugePage) {
        m_data = static_cast<char *>(std::malloc(std::max<size_t>(bytes, 1)));
        if (!m_data)
            throw std::bad_alloc();
        return;
    }
    // Mapped a huge page larger and used from its first 2 MiB boundary, so that every page of
    // the block can be a huge one.
    const size_t mapped = bytes + kHugePage;
    void *p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(p);
    const auto aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    // The unused ends go back at once.
    if (aligned > start)
        ::munmap(p, aligned - start);
    const uintptr_t end = start + mapped;
    const uintptr_t used = aligned + ((bytes + 4095) & ~size_t(4095));
    if (end > used)
        ::munmap(reinterpret_cast<void *>(used), end - used);
    m_data = reinterpret_cast<char *>(aligned);
    m_mapped = used - aligned;
    ::madvise(m_data, m_mapped & ~(kHugePage - 1), MADV_HUGEPAGE);
}

void Block::release(size_t offset, size_t length) const
{
    if (!m_mapped || offset >= m_size)
        return;
    length = std::min(length, m_size - offset);
    // Where the block has huge pages, only whole ones: giving back part of one splits it, which
    // costs far more than the page is worth, and leaves the memory in pieces that the allocator's
    // huge pages cannot use. The block's last part, after its last whole huge page, has ordinary
    // pages.
    const auto base = reinterpret_cast<uintptr_t>(m_data);
    const uintptr_t hugeEnd = base + (m_mapped & ~(kHugePage - 1));
    const auto up = [](uintptr_t p, uintptr_t page) { return (p + page - 1) & ~(page - 1); };
    const auto down = [](uintptr_t p, uintptr_t page) { return p & ~(page - 1); };
    const uintptr_t from = base + offset;
    const uintptr_t to = from + length;
    const uintptr_t begin = from < hugeEnd ? up(from, kHugePage) : up(from, 4096);
    const uintptr_t end = to <= hugeEnd ? down(to, kHugePage) : down(to, 4096);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
}

Block::~Block()
{
    if (m_mapped)
        ::munmap(m_data, m_mapped);
    else
        std::free(m_data);
}

std::optional<FileBytes> readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const qint64 size = file.size();
    auto block = std::make_shared<Block>(size_t(std::max<qint64>(size, 0)));
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(block->data() + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // A file that grew while it was read keeps the size it had when opened; one that shrank, what
    // was there.
    FileBytes out;
    out.bytes = QByteArray::fromRawData(block->data(), qsizetype(done));
    out.owner = std::move(block);
    return out;
}

namespace {

class HugePageResource final : public boost::json::memory_resource
{
    // A header before every block says how it was made, so that deallocation needs no lookup.
    struct alignas(std::max_align_t) Header
    {
        Block *block;
    };

    void *do_allocate(std::size_t bytes, std::size_t) override
    {
        auto *block = new Block(bytes + sizeof(Header));
        auto *header = reinterpret_cast<Header *>(block->data());
        header->block = block;
        return header + 1;
    }

    void do_deallocate(void *p, std::size_t, std::size_t) override
    {
        delete (static_cast<Header *>(p) - 1)->block;
    }

    bool do_is_equal(const memory_resource &other) const noexcept override { return this == &other; }
};

} // namespace

boost::json::memory_resource *hugePageResource()
{
    static HugePageResource *resource = new HugePageResource;
    return resource;
}

} // namespace big_block
