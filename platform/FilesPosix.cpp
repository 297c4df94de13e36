/*
 * Linux side of the file layer, built on POSIX descriptors. A file is opened non-blocking, checked
 * to be a regular file, switched back to blocking, and only then wrapped in a stdio stream.
 * Seeking, status queries and the open-file limit use the 64-bit and resource calls directly.
 */
#include "Files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

FileHandle openRegularFileForReading(const std::string& utf8Path)
{
    if (utf8Path.empty())
        return {};

    // O_NONBLOCK keeps open() from waiting for a writer when the path names a FIFO.
    const int descriptor = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return {};

    // fstat on the open descriptor checks the object actually opened, so the path cannot change
    // between the check and the open.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(descriptor);
        return {};
    }

    // Clearing O_NONBLOCK leaves the stream in ordinary blocking mode once the FIFO guard has done
    // its work.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1)
    {
        ::close(descriptor);
        return {};
    }

    std::FILE* stream = ::fdopen(descriptor, "rb");
    // On success the stream owns the descriptor and closing it closes both. Only on failure is the
    // descriptor closed here.
    if (stream == nullptr)
        ::close(descriptor);
    return FileHandle(stream);
}

bool seekFile(std::FILE* file, std::int64_t offset, int origin)
{
    return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t tellFile(std::FILE* file)
{
    return static_cast<std::int64_t>(::ftello(file));
}

bool isDirectory(const std::string& utf8Path)
{
    struct stat status {};
    return !utf8Path.empty() && ::stat(utf8Path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::string& utf8Path)
{
    struct stat status {};
    return !utf8Path.empty() && ::stat(utf8Path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

long raiseOpenFileLimit(long wanted)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;

    rlim_t target = static_cast<rlim_t>(wanted);
    if (limit.rlim_max != RLIM_INFINITY && target > limit.rlim_max)
        target = limit.rlim_max;

    // Nothing is lowered. An unlimited soft limit reports `wanted`, since infinity does not fit a
    // long.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= target)
        return limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<long>(limit.rlim_cur);

    // Only the soft limit changes. Example: soft 1024, hard 4096, wanted 8192 gives target 4096,
    // which is set and returned.
    limit.rlim_cur = target;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    return static_cast<long>(target);
}

} // namespace platform
