// The instrument library of the built plug-ins, seen by the headless host in a child process. Each test
// installs its own copy of the plug-in, so that the default instrument folder next to it is the test's.
#include "tests/plugin/EndToEndFixture.h"

#include "tests/support/InstrumentFileWriter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{

void writeInstrument(const juce::File& file, const std::string& name,
                     const std::vector<std::string>& externalSamples = {})
{
    file.getParentDirectory().createDirectory();
    test_support::InstrumentFile instrument;
    instrument.instrumentName = name;
    auto& group = instrument.addGroup("Group");
    if (externalSamples.empty())
        group.addZone("s", test_support::SampleRecord::mono({0.0f, 0.5f, -0.5f, 0.0f}));
    else
    {
        instrument.embeddedSamples = 0;
        for (const auto& sample : externalSamples)
            group.addZone(sample);
    }
    instrument.writeTo(file.getFullPathName().toStdString());
}

class LibraryEndToEnd : public end_to_end::InstalledPluginTest
{
protected:
    // The program names the host printed under the given keys (those of its report by default).
    static std::vector<std::string> programs(const HostRun& run, const std::string& countKey = "programs",
                                             const std::string& nameKey = "program")
    {
        std::vector<std::string> names;
        const int count = std::atoi(run[countKey].c_str());
        names.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            names.push_back(run[nameKey + " " + std::to_string(i)]);
        return names;
    }

    void storeInstrumentFolder(const juce::File& folder) const
    {
        const auto settings = settingsFile();
        settings.getParentDirectory().createDirectory();
        juce::XmlElement root("PROPERTIES");
        auto* value = root.createNewChildElement("VALUE");
        value->setAttribute("name", "Farrowdene:QUILTON Zezuduv v1.instruments");
        value->setAttribute("val", folder.getFullPathName());
        ASSERT_TRUE(root.writeTo(settings));
    }
};

TEST_P(LibraryEndToEnd, OffersTheDefaultFoldersInstrumentsAsProgramsInNaturalOrder)
{
    writeInstrument(defaultInstrumentFolder().getChildFile("x10.zrk"), "Ten");
    writeInstrument(defaultInstrumentFolder().getChildFile("X3.zrk"), "Three");
    writeInstrument(defaultInstrumentFolder().getChildFile("a/x2.zrk"), "Two");
    defaultInstrumentFolder().getChildFile("broken.zrk").replaceWithText("not an instrument");

    const auto run = host({"--report"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(programs(run), (std::vector<std::string>{"\"Two\"", "\"\"", "\"Three\"", "\"Ten\""}));
}

TEST_P(LibraryEndToEnd, UsesTheStoredFolderAndFallsBackToTheDefaultWhenItWasDeleted)
{
    // Two instruments each: JUCE's VST3 wrapper offers a program list only for more than one program.
    writeInstrument(defaultInstrumentFolder().getChildFile("default 1.zrk"), "Default 1");
    writeInstrument(defaultInstrumentFolder().getChildFile("default 2.zrk"), "Default 2");
    const auto stored = installation.getChildFile("stored");
    writeInstrument(stored.getChildFile("one.zrk"), "Stored 1");
    writeInstrument(stored.getChildFile("two.zrk"), "Stored 2");
    storeInstrumentFolder(stored);

    auto run = host({"--report"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(programs(run), (std::vector<std::string>{"\"Stored 1\"", "\"Stored 2\""}));

    ASSERT_TRUE(stored.deleteRecursively());
    run = host({"--report"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(programs(run), (std::vector<std::string>{"\"Default 1\"", "\"Default 2\""}));
}

TEST_P(LibraryEndToEnd, SurvivesCreateDestroyCyclesWithALoadQueuedOrRunning)
{
    // The first instrument asks for missing samples (a headless host has no screen for the chooser);
    // its load is held at its end until the instance is destroyed.
    const auto first = defaultInstrumentFolder().getChildFile("a.zrk");
    writeInstrument(first, "Missing", {"gone.wav", "gone2.wav"});
    writeInstrument(defaultInstrumentFolder().getChildFile("b.zrk"), "Embedded");
    const auto run = host({"--cycles", "20"}, {end_to_end::holdLoadsUntilDestruction});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["cycles"], "20");

    // Saved right before each destruction, the state named the instrument being loaded without any
    // settings: a load was under way every time.
    const auto loading = std::to_string(first.getFullPathName().getNumBytesAsUTF8() + 1);
    std::string expected;
    for (int cycle = 0; cycle < 20; ++cycle)
        expected += (cycle == 0 ? "" : " ") + loading;
    EXPECT_EQ(run["cycle-state-bytes"], expected);
}

INSTANTIATE_TEST_SUITE_P(Builds, LibraryEndToEnd, end_to_end::pluginBuilds(), end_to_end::nameOf);

// A VST2 host learns of a new program list only when the plug-in calls it to update its display.
using LibraryHostCallsEndToEnd = LibraryEndToEnd;

TEST_P(LibraryHostCallsEndToEnd, AChangedFolderListReachesTheHostAsAnUpdateDisplayCall)
{
    const auto first = installation.getChildFile("first");
    writeInstrument(first.getChildFile("a.zrk"), "First A");
    const auto second = installation.getChildFile("second");
    writeInstrument(second.getChildFile("a.zrk"), "Second A");
    writeInstrument(second.getChildFile("b.zrk"), "Second B");

    const std::pair<juce::File, std::vector<std::string>> folders[] = {
        {first, {"\"First A\""}},
        {second, {"\"Second A\"", "\"Second B\""}},
    };
    for (const auto& [folder, names] : folders)
    {
        SCOPED_TRACE(folder.getFileName());
        storeInstrumentFolder(folder);
        // The plug-in scans the folder list when it is created and loads the first instrument; the load
        // ends in one call of each kind.
        const auto run = host({"--await-host-calls", "30"});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run["update-display-calls"], "1");
        EXPECT_EQ(run["io-changed-calls"], "1");
        EXPECT_EQ(programs(run, "programs-after-calls", "program-after-calls"), names);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, LibraryHostCallsEndToEnd,
                         testing::Values(end_to_end::PluginBuild{"VST2", SAMPLER_VST2_PLUGIN}),
                         end_to_end::nameOf);

} // namespace
