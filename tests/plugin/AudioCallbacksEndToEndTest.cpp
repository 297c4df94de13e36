// Notes played into the built plug-ins by the headless host in a child process. Each test installs its
// own copy of the plug-in with one instrument in the default instrument folder next to it.
#include "tests/plugin/EndToEndFixture.h"

#include "tests/support/InstrumentFileWriter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

class NotesEndToEnd : public end_to_end::InstalledPluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstalledPluginTest::SetUp());

        // One active group with a constant sample over every key: a note sounds from its first frame.
        test_support::InstrumentFile instrument;
        instrument.instrumentName = "Constant";
        auto& group = instrument.addGroup("Group");
        group.record.active = 1;
        group.addZone("constant", test_support::SampleRecord::mono(std::vector<float>(48000, 0.5f), 48000));
        const auto folder = defaultInstrumentFolder();
        ASSERT_TRUE(folder.createDirectory());
        instrument.writeTo(folder.getChildFile("constant.zrk").getFullPathName().toStdString());
    }

    // Renders the note list after the instrument has had time to load on the plug-in's job thread.
    HostRun render(const std::string& notes, int blockSize, bool offline) const
    {
        std::vector<std::string> arguments = {
            "--render",  home.getChildFile("out.wav").getFullPathName().toStdString(),
            "--notes",   notes,
            "--seconds", "0.5",
            "--rate",    "48000",
            "--block",   std::to_string(blockSize),
            "--settle",  "1"};
        if (offline)
            arguments.emplace_back("--offline");
        return host(arguments);
    }
};

TEST_P(NotesEndToEnd, ANoteSoundsFromItsSamplePositionInsideTheBlock)
{
    // The note starts at frame 1200 (0.025 s at 48 kHz): inside a block for both block sizes.
    const struct
    {
        const char* what;
        int blockSize;
        bool offline;
    } cases[] = {
        {"block 256, offset 176", 256, false},
        {"block 500, offset 200", 500, false},
        {"offline, block 256, offset 176", 256, true},
    };
    for (const auto& c : cases)
    {
        const auto run = render("60:100:0.025:0.2", c.blockSize, c.offline);
        ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.errors;
        EXPECT_EQ(run["render-events"], "2") << c.what;
        EXPECT_EQ(run["render-first-sound"], "1200") << c.what;
        EXPECT_GT(std::atof(run["render-peak"].c_str()), 0.01) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, NotesEndToEnd, end_to_end::pluginBuilds(), end_to_end::nameOf);

} // namespace
