#include "platform/Files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("platform-files-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(FilesTest, OpensRegularFilesWithUtf8NamesAndSeeksPastFourGigabytes)
{
    const fs::path path = folder / "Flügel \xE2\x99\xAA.wav";
    {
        std::ofstream out(path, std::ios::binary);
        out << "RIFF";
    }
    fs::resize_file(path, (std::int64_t {5} << 30) + 4); // sparse: no disk space used

    platform::FileHandle file = platform::openRegularFileForReading(path.string());
    ASSERT_TRUE(file);
    char magic[4] {};
    ASSERT_EQ(std::fread(magic, 1, 4, file.get()), 4u);
    EXPECT_EQ(std::string(magic, 4), "RIFF");

    const std::int64_t farOffset = std::int64_t {5} << 30;
    ASSERT_TRUE(platform::seekFile(file.get(), farOffset, SEEK_SET));
    EXPECT_EQ(platform::tellFile(file.get()), farOffset);
    EXPECT_TRUE(platform::isRegularFile(path.string()));
    EXPECT_FALSE(platform::isDirectory(path.string()));
}

TEST_F(FilesTest, RefusesEverythingThatIsNotARegularFileWithoutBlocking)
{
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    for (const std::string& path : {folder.string(), fifo.string(), (folder / "missing").string(),
                                    std::string("/dev/null"), std::string()})
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(platform::openRegularFileForReading(path));
        EXPECT_FALSE(platform::isRegularFile(path));
    }
    EXPECT_TRUE(platform::isDirectory(folder.string()));
}

TEST(OpenFileLimit, IsRaisedButNeverLowered)
{
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);

    const long raised = platform::raiseOpenFileLimit(2048);
    rlimit after {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    if (before.rlim_max == RLIM_INFINITY || before.rlim_max >= 2048)
    {
        EXPECT_GE(raised, 2048);
    }

    platform::raiseOpenFileLimit(16);
    rlimit lowered {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(lowered.rlim_cur, after.rlim_cur);
}

} // namespace
