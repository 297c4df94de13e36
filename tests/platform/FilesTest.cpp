/*
 * Exercises the platform file helpers. They must open regular files with UTF-8 names and seek
 * beyond 32-bit offsets. They must refuse folders, missing names, the empty string, pipes and
 * devices without blocking. Raising the open-file limit must never lower it. Pipe creation and the
 * limit query have one branch per operating system.
 */
#include "platform/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Goes through u8string so the platform functions receive the name as UTF-8 bytes whatever the
// native path encoding; copying by iterators compiles whether u8string returns std::string or
// std::u8string.
std::string utf8(const fs::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(Files, OpensRegularFilesWithUtf8NamesAndSeeksPastFourGigabytes)
{
    test_support::TempFolder folder;
    const fs::path named = folder.path() / fs::path(u8"Flügel \u266A.wav");
    {
        std::ofstream out(named, std::ios::binary);
        out << "RIFF";
    }
    fs::resize_file(named, (std::int64_t{5} << 30) + 4); // sparse: no disk space used

    platform::FileHandle file = platform::openRegularFileForReading(utf8(named));
    ASSERT_TRUE(file);
    char magic[4]{};
    ASSERT_EQ(std::fread(magic, 1, 4, file.get()), 4u);
    EXPECT_EQ(std::string(magic, 4), "RIFF");

    // 5 << 30 is 5368709120, above 2^32 (4294967296), so a seek or tell that passed the offset
    // through 32 bits would give a different position.
    const std::int64_t farOffset = std::int64_t{5} << 30;
    ASSERT_TRUE(platform::seekFile(file.get(), farOffset, SEEK_SET));
    EXPECT_EQ(platform::tellFile(file.get()), farOffset);
    EXPECT_TRUE(platform::isRegularFile(utf8(named)));
    EXPECT_FALSE(platform::isDirectory(utf8(named)));
}

// Opening never waits for a writer or reads from a device; folders and missing files fail alike.
TEST(Files, RefusesEverythingThatIsNotARegularFileWithoutBlocking)
{
    test_support::TempFolder folder;
    // A folder, a missing file and the empty path must be refused on every platform.
    std::vector<std::string> refused = {utf8(folder.path()), utf8(folder / "missing"), std::string()};
#if defined(_WIN32)
    // The process id in the pipe name keeps concurrent test runs from colliding on the same name.
    const std::string pipeName = "\\\\.\\pipe\\sampler-files-test-" + std::to_string(::GetCurrentProcessId());
    const HANDLE pipe =
        ::CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    for (const char* device : {"NUL", "CON", "\\\\.\\NUL"})
        EXPECT_FALSE(platform::openRegularFileForReading(device)) << device;
    EXPECT_FALSE(platform::openRegularFileForReading(pipeName));
    ::CloseHandle(pipe);
    refused.push_back(std::string("\xC3\x28", 2)); // not UTF-8
#else
    const fs::path fifo = folder / "pipe";
    // A FIFO with no writer, where a plain blocking open for reading would wait forever; the test
    // only finishes if openRegularFileForReading refuses it without opening it that way.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    refused.push_back(fifo.string());
    refused.push_back("/dev/null");
#endif
    for (const std::string& path : refused)
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(platform::openRegularFileForReading(path));
        EXPECT_FALSE(platform::isRegularFile(path));
    }
    EXPECT_TRUE(platform::isDirectory(utf8(folder.path())));
}

#if defined(_WIN32)
// On Windows the limit is the C runtime's maximum number of stdio streams.
long openFileLimit()
{
    return ::_getmaxstdio();
}
#else
// Returns the soft limit rlim_cur, or -1 when getrlimit fails.
long openFileLimit()
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? static_cast<long>(limit.rlim_cur) : -1;
}
#endif

TEST(OpenFileLimit, IsRaisedButNeverLowered)
{
    const long before = openFileLimit();
    const long raised = platform::raiseOpenFileLimit(2048);
    const long after = openFileLimit();
    EXPECT_GE(after, before);
#if defined(_WIN32)
    EXPECT_EQ(raised, 2048);
    EXPECT_EQ(after, 2048);
#else
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The raise to at least 2048 is only required when the hard limit allows it; a lower hard
    // limit caps the soft one.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= 2048)
    {
        EXPECT_GE(raised, 2048);
    }
#endif

    // Asking for 16, below the current limit, must leave the limit where it was.
    platform::raiseOpenFileLimit(16);
    EXPECT_EQ(openFileLimit(), after);
}

} // namespace
