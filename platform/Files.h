#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform
{

struct FileCloser
{
    void operator()(std::FILE* file) const noexcept;
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Any thread. Opens an existing regular file for buffered binary reading, the path given in UTF-8.
// Directories, FIFOs, devices and sockets are refused without blocking; the stream is not inherited
// by child processes. Returns null on any failure. Windows: the file stays open for others to read
// and write, and a path of more than 255 UTF-16 units is not opened.
FileHandle openRegularFileForReading(const std::string& utf8Path);

// Any thread, on a stream that no other thread uses meanwhile. The next byte, or EOF, without taking
// the stream's lock: string fields are read byte by byte.
inline int readByteUnlocked(std::FILE* file)
{
#if defined(_WIN32)
    return _getc_nolock(file);
#else
    return getc_unlocked(file);
#endif
}

// Any thread. 64-bit positioning on a stream from openRegularFileForReading; origin is SEEK_SET,
// SEEK_CUR or SEEK_END. seekFile returns false on failure, tellFile -1.
bool seekFile(std::FILE* file, std::int64_t offset, int origin);
std::int64_t tellFile(std::FILE* file);

// Any thread. Status queries on absolute paths.
bool isDirectory(const std::string& utf8Path);
bool isRegularFile(const std::string& utf8Path);

// Any thread. Raises the process's limit of open files to min(wanted, the system's ceiling); never
// lowers it. Returns the limit in force afterwards, -1 when it cannot be read or raised. Linux: the
// soft limit of open descriptors, up to the hard limit. Windows: the C runtime's streams, up to 2048.
long raiseOpenFileLimit(long wanted);

} // namespace platform
