#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

#include <boost/json/memory_resource.hpp>

// Large blocks of memory with a mapping of their own and transparent huge pages asked for
// (madvise): on the virtual machines the program runs on, the first touch of every 4 KiB page
// costs tens of microseconds, that of a 2 MiB page little more than one of them. Reading a list
// of hundreds of megabytes touches tens of thousands of fresh pages otherwise.
namespace big_block {

// Below this size a block is plain heap memory: a huge page would mostly stay unused.
inline constexpr size_t kHugePage = size_t(2) << 20;

class Block
{
public:
    explicit Block(size_t bytes);
    ~Block();
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    char *data() const { return m_data; }
    size_t size() const { return m_size; }

    // Gives the whole pages inside [offset, offset + length) back to the system, huge pages where
    // the block has them: they read as zeros afterwards. For a reader done with part of a block it
    // alone uses.
    void release(size_t offset, size_t length) const;

private:
    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0; // 0 when the block is heap memory
};

// Asks for huge pages on the whole 2 MiB pages inside [p, p + bytes) of an existing mapping.
void adviseHugePages(void *p, size_t bytes);

// The whole file at `path`, read into a block of its own; none when it cannot be read. The
// QByteArray refers to the block, which the owner keeps alive.
struct FileBytes
{
    std::shared_ptr<Block> owner;
    QByteArray bytes;
};
std::optional<FileBytes> readFile(const QString &path, QString *error = nullptr);

// An upstream for arenas (boost::json::monotonic_resource): large requests come as blocks with
// huge pages, small ones from the heap. Thread-safe, lives for the process.
boost::json::memory_resource *hugePageResource();

} // namespace big_block
