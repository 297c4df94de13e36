/*
 * Backs each MemoryFile with one memfd made in the constructor; assign empties it and rewrites the
 * input from offset zero, so the /proc/self/fd path opens just the latest bytes.
 */
#include "FuzzInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzz
{

MemoryFile::MemoryFile() : fd(::memfd_create("fuzz-input", MFD_CLOEXEC))
{
    if (fd < 0)
        std::abort();
    filePath = "/proc/self/fd/" + std::to_string(fd);
}

MemoryFile::~MemoryFile()
{
    ::close(fd);
}

void MemoryFile::assign(const std::uint8_t* data, std::size_t size)
{
    if (::ftruncate(fd, 0) != 0)
        std::abort();
    std::size_t written = 0;
    while (written < size)
    {
        // pwrite may write fewer bytes than asked, so the loop resumes at the written offset until
        // all size bytes are in.
        const ssize_t n = ::pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0)
            std::abort();
        written += static_cast<std::size_t>(n);
    }
}

} // namespace fuzz
