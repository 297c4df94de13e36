#include "platform/Process.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace
{
// Reads what a started program writes into a named pipe; empty when nothing comes within the
// time-out (the program then did not run as expected).
std::string readPipe(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[256];
    for (;;)
    {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 30000) <= 0)
            break;
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count > 0)
            text.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EAGAIN)
            break;
    }
    ::close(fd);
    return text;
}

TEST(Process, ArgumentsReachTheProgramAsTheyStandWithoutAShell)
{
    test_support::TempFolder folder;
    // Through a shell, cp would see other words than this one file name (split at the blanks and the
    // semicolon, with the substitutions run) and copy nothing into the pipe.
    const std::string name = "a b;true $(true)`true` & 'q'";
    const auto source = (folder / name).string();
    std::ofstream(source) << "copied";
    const auto pipe = (folder / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    ASSERT_TRUE(platform::startDetachedProcess("cp", {source, pipe}));
    EXPECT_EQ(readPipe(pipe), "copied");
}

TEST(Process, AProgramThatIsNotFoundIsNotStarted)
{
    EXPECT_FALSE(platform::startDetachedProcess("no-such-program-anywhere", {}));
    EXPECT_FALSE(platform::startDetachedProcess("/nonexistent/folder/program", {}));
}
} // namespace
