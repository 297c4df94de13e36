#include "platform/ModulePath.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

TEST(ModulePath, FindsTheModuleOfACodeAddress)
{
    const std::string path = platform::modulePathContaining(reinterpret_cast<const void*>(&platform::homeFolder));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;
}

TEST(ModulePath, PluginFileOfAVst3BundleIsTheBundle)
{
    const struct
    {
        const char* module;
        const char* pluginFile;
    } cases[] = {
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

TEST(ModulePath, HomeFolderFollowsHome)
{
    const char* saved = std::getenv("HOME");
    const std::string previous = saved != nullptr ? saved : "";

    ::setenv("HOME", "/tmp/some-home", 1);
    EXPECT_EQ(platform::homeFolder(), "/tmp/some-home");
    ::setenv("HOME", "relative", 1);
    EXPECT_EQ(platform::homeFolder().front(), '/');

    ::setenv("HOME", previous.c_str(), 1);
}

} // namespace
