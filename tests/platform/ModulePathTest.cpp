/*
 * Covers three things: finding the module file that contains a code address, mapping a module path
 * to the plug-in file a host sees, and the user folders. A module inside a .vst3 bundle's
 * Contents/<arch> folder maps to the bundle folder; any other path maps to itself. User folders
 * are checked against the shell on Windows and against HOME elsewhere.
 */
#include "platform/ModulePath.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

TEST(ModulePath, FindsTheModuleOfACodeAddress)
{
    // homeFolder's address lies inside the test executable, so the module found must be an
    // absolute path containing platform_tests.
    const std::string path =
        platform::modulePathContaining(reinterpret_cast<const void*>(&platform::homeFolder));
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(platform::isAbsolutePath(path)) << path;
    EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
}

struct ModuleCase
{
    const char* module;
    const char* pluginFile;
};

TEST(ModulePath, PluginFileOfAVst3BundleIsTheBundle)
{
    const ModuleCase cases[] = {
        {"/home/u/.vst3/X.vst3/Contents/x86_64-linux/X.so", "/home/u/.vst3/X.vst3"},
        {"/home/u/.vst/X.so", "/home/u/.vst/X.so"},
        {"/opt/Contents/x86_64-linux/X.so", "/opt/Contents/x86_64-linux/X.so"},
        {"/a/X.vst3/Other/x86_64-linux/X.so", "/a/X.vst3/Other/x86_64-linux/X.so"},
        {"X.so", "X.so"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::pluginFileForModule(c.module), c.pluginFile) << c.module;
}

#if defined(_WIN32)
TEST(ModulePath, WindowsModulePathsUseEitherSeparator)
{
    // The bundle is found with backslashes, under a UNC share, and with forward slashes mixed in
    // after Contents; a plain .dll maps to itself.
    const ModuleCase cases[] = {
        {"C:\\Program Files\\Common Files\\VST3\\X.vst3\\Contents\\x86_64-win\\X.vst3",
         "C:\\Program Files\\Common Files\\VST3\\X.vst3"},
        {"\\\\server\\share\\X.vst3\\Contents/x86_64-win/X.vst3", "\\\\server\\share\\X.vst3"},
        {"C:\\VstPlugins\\X.dll", "C:\\VstPlugins\\X.dll"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::pluginFileForModule(c.module), c.pluginFile) << c.module;
}

TEST(ModulePath, UserFoldersComeFromTheShell)
{
    for (const std::string& folder : {platform::homeFolder(), platform::applicationDataFolder()})
    {
        EXPECT_TRUE(platform::isAbsolutePath(folder)) << folder;
        EXPECT_TRUE(platform::isDirectory(folder)) << folder;
    }
    // The application data folder must be a separate folder from home.
    EXPECT_NE(platform::applicationDataFolder(), platform::homeFolder());
}
#else
TEST(ModulePath, HomeFolderFollowsHome)
{
    // Saves HOME so it can be written back after the test changes it.
    const char* saved = std::getenv("HOME");
    const std::string previous = saved != nullptr ? saved : "";

    ::setenv("HOME", "/tmp/some-home", 1);
    EXPECT_EQ(platform::homeFolder(), "/tmp/some-home");
    ::setenv("HOME", "relative", 1);
    // A relative HOME must still produce an absolute path beginning with '/'.
    EXPECT_EQ(platform::homeFolder().front(), '/');

    ::setenv("HOME", previous.c_str(), 1);
}
#endif

} // namespace
