#include "Files.h"

#include "WideText.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>

namespace platform
{
namespace
{
// Paths are opened through a buffer of 256 UTF-16 units, the terminating zero included: a longer
// path is not opened.
constexpr std::size_t openPathUnits = 256;

std::optional<DWORD> attributesOf(const std::string& utf8Path)
{
    const auto wide = toWide(utf8Path);
    if (!wide.has_value() || wide->empty())
        return std::nullopt;
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return attributes;
}
} // namespace

FileHandle openRegularFileForReading(const std::string& utf8Path)
{
    const auto wide = toWide(utf8Path);
    if (!wide.has_value() || wide->empty() || wide->size() >= openPathUnits)
        return {};

    // The sharing of the C runtime's fopen: others may read and write the file meanwhile. Directories
    // do not open without backup semantics; pipes, consoles and other devices open, and are refused
    // below before anything reads from them.
    const HANDLE handle = ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    if (::GetFileType(handle) != FILE_TYPE_DISK)
    {
        ::CloseHandle(handle);
        return {};
    }

    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor == -1)
    {
        ::CloseHandle(handle);
        return {};
    }
    std::FILE* stream = ::_fdopen(descriptor, "rb");
    if (stream == nullptr)
        ::_close(descriptor); // closes the handle too
    return FileHandle(stream);
}

bool seekFile(std::FILE* file, std::int64_t offset, int origin)
{
    return ::_fseeki64(file, offset, origin) == 0;
}

std::int64_t tellFile(std::FILE* file)
{
    return ::_ftelli64(file);
}

bool isDirectory(const std::string& utf8Path)
{
    const auto attributes = attributesOf(utf8Path);
    return attributes.has_value() && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isRegularFile(const std::string& utf8Path)
{
    const auto attributes = attributesOf(utf8Path);
    return attributes.has_value() && (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

long raiseOpenFileLimit(long wanted)
{
    // The C runtime's streams: 512 at start, at most 2048.
    constexpr long runtimeMaximum = 2048;
    const long current = ::_getmaxstdio();
    const long target = std::min(wanted, runtimeMaximum);
    if (current >= target)
        return current;
    return ::_setmaxstdio(static_cast<int>(target)) == -1 ? -1 : target;
}

} // namespace platform
