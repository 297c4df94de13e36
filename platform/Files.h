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
// by child processes. Returns null on any failure.
FileHandle openRegularFileForReading(const std::string& utf8Path);

// Any thread. 64-bit positioning on a stream from openRegularFileForReading; origin is SEEK_SET,
// SEEK_CUR or SEEK_END. seekFile returns false on failure, tellFile -1.
bool seekFile(std::FILE* file, std::int64_t offset, int origin);
std::int64_t tellFile(std::FILE* file);

// Any thread. Status queries on absolute paths.
bool isDirectory(const std::string& utf8Path);
bool isRegularFile(const std::string& utf8Path);

// Any thread. Raises the soft limit of open files of the process to min(wanted, hard limit); never
// lowers it. Returns the soft limit in force afterwards.
long raiseOpenFileLimit(long wanted);

} // namespace platform
