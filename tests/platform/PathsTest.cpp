/*
 * Checks isAbsolutePath case by case. On Windows only a drive letter followed by a separator, or a
 * UNC server share, counts as absolute. Drive-relative, root-relative, device-namespace and
 * slash-rooted paths do not. Elsewhere a path starting with a single slash counts, including "/"
 * itself. Relative and empty paths never count.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace
{

TEST(Paths, AbsolutePathsNameAFileWithoutAWorkingDirectory)
{
    const struct
    {
        const char* path;
        bool absolute;
    } cases[] = {
#if defined(_WIN32)
        {"C:\\Lib\\x.zrk", true},
        {"c:/Lib/x.zrk", true},
        {"\\\\server\\share\\x.zrk", true},
        {"//server/share/x.zrk", true},
        {"C:x.zrk", false},          // relative to the drive's working directory
        {"\\Lib\\x.zrk", false},     // relative to the working directory's drive
        {"\\\\.\\C:\\x.zrk", false}, // device namespaces
        {"\\\\?\\C:\\x.zrk", false},
        {"\\\\\\x.zrk", false},
        {"/Lib/x.zrk", false},
#else
        {"/Lib/x.zrk", true},
        {"/", true},
        {"//server/x.zrk", false},
        {"C:\\Lib\\x.zrk", false},
        {"~/x.zrk", false},
#endif
        {"Lib/x.zrk", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isAbsolutePath(c.path), c.absolute) << c.path;
}

} // namespace
