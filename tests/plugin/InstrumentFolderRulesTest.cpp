/*
 * Tests two rules for where instruments live: the default folder derived from the plug-in module's
 * path, and whether a stored folder setting can be used. Each test walks a table of inputs and
 * prints the failing input with any mismatch.
 */
#include "plugin/InstrumentFolderRules.h"

#include "tests/plugin/UniqueTemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{

// A module inside a ".vst3/Contents/<arch>/" bundle takes its folder beside the bundle; any other
// module takes it beside itself, with only the last extension replaced ("My.Synth.so" keeps "My.",
// and ".hidden" counts wholly as extension).
TEST(InstrumentFolderRules, DefaultFolderLiesNextToThePluginFile)
{
    const struct
    {
        const char* module;
        const char* folder;
    } cases[] = {
        {"/home/u/.vst3/QUILTON Zezuduv v1.vst3/Contents/x86_64-linux/QUILTON Zezuduv v1.so",
         "/home/u/.vst3/QUILTON Zezuduv v1.instruments"},
        {"/home/u/.vst/QUILTON Zezuduv v1.so", "/home/u/.vst/QUILTON Zezuduv v1.instruments"},
        {"/opt/My.Synth.vst3/Contents/x86_64-linux/My.Synth.so", "/opt/My.Synth.instruments"},
        {"/opt/plugins/noextension", "/opt/plugins/noextension.instruments"},
        {"/X.so", "/X.instruments"},
        {"/opt/.hidden", "/opt/.instruments"},
        // A bundle-like path that is not a VST3 bundle stands for itself.
        {"/a/X.vst3/Other/x86_64-linux/X.so", "/a/X.vst3/Other/x86_64-linux/X.instruments"},
        // Unknown or relative module paths give no default folder.
        {"", ""},
        {"X.so", ""},
        {"plugins/X.so", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultInstrumentFolderForModule(c.module), juce::String(c.folder)) << c.module;
}

TEST(InstrumentFolderRules, StoredFolderCountsOnlyAsOneExistingAbsoluteDirectory)
{
    const auto root = makeUniqueTemporaryFolder("sampler-folders-");
    ASSERT_TRUE(root.getChildFile("one").createDirectory());
    ASSERT_TRUE(root.getChildFile("two").createDirectory());
    // A plain file of the instrument type, so a path that exists but is no directory can be
    // checked.
    ASSERT_TRUE(root.getChildFile("file.zrk").create());
    const auto one = root.getChildFile("one").getFullPathName();
    const auto two = root.getChildFile("two").getFullPathName();

    const struct
    {
        juce::String stored;
        bool usable;
    } cases[] = {
        {one, true},
        {"", false},
        {root.getChildFile("missing").getFullPathName(), false},
        {root.getChildFile("file.zrk").getFullPathName(), false},
        {one + ";" + two, false},
        {"\"" + one + "\"", false},
        {"one", false}, // relative: would resolve against the host's working directory
        {"~/one", false},
    };
    // An unusable value yields an empty string, not the value as stored.
    for (const auto& c : cases)
        EXPECT_EQ(usableStoredInstrumentFolder(c.stored), c.usable ? c.stored : juce::String()) << c.stored;

    root.deleteRecursively();
}

} // namespace
