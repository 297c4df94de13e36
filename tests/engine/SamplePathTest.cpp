#include "engine/SamplePath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    std::string name;
    std::string instrument;
    std::string expected;
};

#if defined(_WIN32)
TEST(SamplePath, ResolvesNamesAgainstTheInstrumentFolderWithWindowsSeparators)
{
    const std::string inst = "D:\\Lib\\Inst\\x.zrk";
    const Case cases[] = {
        {"../../Samples/a.wav", inst, "D:\\Samples\\a.wav"},
        {"Drums/a.wav", inst, "D:\\Lib\\Inst\\Drums\\a.wav"},
        {"a/../b.wav", inst, "D:\\Lib\\b.wav"},
        {"..\\..\\Samples\\a.wav", inst, "D:\\Samples\\a.wav"},
        {"../../../../../a.wav", inst, "D:\\a.wav"}, // climbing stops at the drive
        // Used unchanged: empty, absolute, drive letters, instrument paths beginning with '.'.
        {"", inst, ""},
        {"C:/S/a.wav", inst, "C:/S/a.wav"},
        {"C:\\S\\a.wav", inst, "C:\\S\\a.wav"},
        {"\\abs\\a.wav", inst, "\\abs\\a.wav"},
        {"/abs/a.wav", inst, "/abs/a.wav"},
        {"../a.wav", ".\\rel\\x.zrk", "../a.wav"},
        // Network shares and device paths are refused.
        {"\\\\server\\share\\a.wav", inst, ""},
        {"//server/share/a.wav", inst, ""},
        // Instrument paths may use either separator, as hosts pass them.
        {"m1.wav", "C:/Lib/x.zrk", "C:/Lib\\m1.wav"},
        {"../m1.wav", "C:/Lib/Inst\\x.zrk", "C:/Lib\\m1.wav"},
        {"a.wav", "x.zrk", "x.zrk\\a.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveSamplePath(c.name, c.instrument), c.expected) << c.name << " in " << c.instrument;
}
#else
TEST(SamplePath, ResolvesNamesAgainstTheInstrumentFolder)
{
    const std::string inst = "/Lib/Inst/x.zrk";
    const Case cases[] = {
        // Relative names, climbing once per "../" anywhere in the name.
        {"../../Samples/a.wav", inst, "/Samples/a.wav"},
        {"Drums/a.wav", inst, "/Lib/Inst/Drums/a.wav"},
        {"a/../b.wav", inst, "/Lib/b.wav"},
        {"a.wav", inst, "/Lib/Inst/a.wav"},
        {"../../../../../a.wav", inst, "/a.wav"}, // climbing stops at the root
        {"..../a.wav", inst, "/Lib/a.wav"},       // "../" found inside "..../"
        {"./a.wav", inst, "/Lib/Inst/./a.wav"},
        // Written on Windows: backslashes become separators.
        {"..\\..\\Samples\\a.wav", inst, "/Samples/a.wav"},
        {"Drums\\Kick\\a.wav", inst, "/Lib/Inst/Drums/Kick/a.wav"},
        {"a\\..\\b.wav", inst, "/Lib/b.wav"},
        // Used unchanged: empty, absolute, drive letters, instrument paths beginning with '.'.
        {"", inst, ""},
        {"/abs/a.wav", inst, "/abs/a.wav"},
        {"\\abs\\a.wav", inst, "\\abs\\a.wav"},
        {"C:/S/a.wav", inst, "C:/S/a.wav"},
        {"C:\\S\\a.wav", inst, "C:\\S\\a.wav"},
        {"../a.wav", "./rel/x.zrk", "../a.wav"},
        // Network shares and device paths are refused.
        {"//server/share/a.wav", inst, ""},
        {"\\\\server\\share\\a.wav", inst, ""},
        {"\\/x", inst, ""},
        // An instrument path without a folder is its own base.
        {"a.wav", "x.zrk", "x.zrk/a.wav"},
        {"../a.wav", "x.zrk", "x.zrk/a.wav"},
        {"a.wav", "/x.zrk", "/a.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveSamplePath(c.name, c.instrument), c.expected) << c.name << " in " << c.instrument;
}
#endif
} // namespace
