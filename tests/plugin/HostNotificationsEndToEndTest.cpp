// What the built VST3 tells JUCE's VST3 hosting, and when: hosting that builds its side of an instance
// while the plug-in's first load ends, and hosting that hands the plug-in's program reports back to it.
#include "tests/plugin/EndToEndFixture.h"

#include "tests/support/InstrumentFileWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class HostNotificationsEndToEnd : public end_to_end::InstalledPluginTest
{
protected:
    // Two instruments: the VST3 wrapper offers the host a program list (and its program parameter)
    // only for more than one program.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstalledPluginTest::SetUp());
        ASSERT_TRUE(defaultInstrumentFolder().createDirectory());
        for (const int program : {0, 1})
        {
            test_support::InstrumentFile instrument;
            instrument.instrumentName = "Program " + std::to_string(program);
            instrument.addGroup("Group").addZone("s", test_support::SampleRecord::mono({0.0f, 0.5f, -0.5f}));
            instrument.writeTo(programFile(program).getFullPathName().toStdString());
        }
    }

    juce::File programFile(int program) const
    {
        return defaultInstrumentFolder().getChildFile("program " + std::to_string(program) + ".zrk");
    }
};

// Program 1 is picked while program 0 still loads (held until the pick arrives). The plug-in must not
// report program 0 when that load ends, or JUCE's hosting hands the report back and program 0 loads
// again over the user's choice.
TEST_P(HostNotificationsEndToEnd, EndsOnTheProgramPickedDuringALoad)
{
    const auto run =
        host({"--pick-program", "1", "--pick-repeats", "50"}, {"SAMPLER_TEST_HOLD_LOAD_END=next-request"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run["picks"], "50");
    for (int repeat = 0; repeat < 50; ++repeat)
    {
        const auto label = std::to_string(repeat);
        EXPECT_EQ(run["pick " + label], programFile(1).getFullPathName().toStdString()) << label;
        EXPECT_EQ(run["pick-reports " + label], "") << label;
    }
}

// Each instance's first load ends while the hosting connects the edit controller, which then grows
// its parameter list (the load's end is held until the controller asks for the current program). The
// plug-in must not call into the wrapper before the host's set-up is over; under AddressSanitizer a
// call meanwhile reads the list while it is reallocated.
TEST_P(HostNotificationsEndToEnd, InstancesConnectedWhileTheirFirstLoadEndsStayIntact)
{
    const auto run = host({"--cycles", "200"}, {"SAMPLER_TEST_HOLD_LOAD_END=host-set-up"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["cycles"], "200");
    EXPECT_EQ(run.errors.find("AddressSanitizer"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Builds, HostNotificationsEndToEnd,
                         testing::Values(end_to_end::PluginBuild{"VST3", SAMPLER_VST3_BUNDLE}),
                         end_to_end::nameOf);

} // namespace
