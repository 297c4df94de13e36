#pragma once

// Hands fuzz input to code that reads files by path or by stream: the bytes go into an anonymous
// in-memory file, reached through its /proc/self/fd path, so no disk is touched.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{

class MemoryFile
{
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the content.
    void assign(const std::uint8_t* data, std::size_t size);
    // A path that opens the current content.
    const std::string& path() const { return filePath; }
    int descriptor() const { return fd; }

private:
    int fd = -1;
    std::string filePath;
};

} // namespace fuzz
