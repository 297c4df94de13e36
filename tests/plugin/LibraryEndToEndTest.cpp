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
    static std::vector<std::string> programs(const HostRun& run)
    {
        std::vector<std::string> names;
        const int count = std::atoi(run["programs"].c_str());
        names.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            names.push_back(run["program " + std::to_string(i)]);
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
    // The first instrument asks for a missing sample; a headless host has no screen for the chooser.
    writeInstrument(defaultInstrumentFolder().getChildFile("a.zrk"), "Missing", {"gone.wav", "gone2.wav"});
    writeInstrument(defaultInstrumentFolder().getChildFile("b.zrk"), "Embedded");
    const auto run = host({"--cycles", "20"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["cycles"], "20");
}

INSTANTIATE_TEST_SUITE_P(Builds, LibraryEndToEnd, end_to_end::pluginBuilds(), end_to_end::nameOf);

} // namespace
