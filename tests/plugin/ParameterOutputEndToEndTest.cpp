// Host parameters heard in the output of the built VST3 and VST2 plug-ins: the headless host sets them
// once the instrument has loaded, renders every output channel, and the test compares the channels'
// peak levels with those of a render without parameter changes.
#include "tests/plugin/EndToEndFixture.h"
#include "tests/plugin/RenderedWav.h"
#include "tests/support/InstrumentFileWriter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace end_to_end;

float decibels(float level, float reference)
{
    return 20.0f * std::log10(level / reference);
}

constexpr std::size_t mainLeft = 0;
constexpr std::size_t mainRight = 1;
constexpr std::size_t auxOneLeft = 2;
constexpr std::size_t auxOneRight = 3;

// Host indices of the parameters the cases set.
constexpr int masterGain = 0;
constexpr int masterPan = 1;
constexpr int firstGroupGain = 23;
constexpr int groupParametersPerGroup = 7;

// The two groups' constant levels: the first group plays on Main and on the first aux pair, the second
// on Main only.
constexpr float auxGroupLevel = 0.5f;
constexpr float mainGroupLevel = 0.25f;

class ParameterOutputEndToEnd : public InstalledPluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstalledPluginTest::SetUp());

        // Two active groups with a constant sample over every key: a note sounds from its first frame
        // at a level that depends on nothing but the gains and the pan.
        test_support::InstrumentFile instrument;
        instrument.instrumentName = "Two Buses";
        auto& auxGroup = instrument.addGroup("Aux");
        auxGroup.record.active = 1;
        auxGroup.record.outputBus = 1;
        auxGroup.addZone("aux",
                         test_support::SampleRecord::mono(std::vector<float>(4800, auxGroupLevel), 48000));
        auto& mainGroup = instrument.addGroup("Main");
        mainGroup.record.active = 1;
        mainGroup.addZone("main",
                          test_support::SampleRecord::mono(std::vector<float>(4800, mainGroupLevel), 48000));
        const auto folder = defaultInstrumentFolder();
        ASSERT_TRUE(folder.createDirectory());
        instrument.writeTo(folder.getChildFile("two buses.zrk").getFullPathName().toStdString());
    }

    // Renders one note on every output channel after the instrument has loaded and the parameters
    // (host index and normalised value) have been set.
    RenderedChannels render(const std::vector<std::pair<int, float>>& parameters) const
    {
        const auto wav = home.getChildFile("out.wav");
        std::vector<std::string> arguments = {"--render",
                                              wav.getFullPathName().toStdString(),
                                              "--all-channels",
                                              "--notes",
                                              "60:127:0.02:0.05",
                                              "--seconds",
                                              "0.08",
                                              "--rate",
                                              "48000",
                                              "--block",
                                              "256",
                                              "--wait",
                                              "1"};
        for (const auto& [index, value] : parameters)
            arguments.insert(arguments.end(),
                             {"--set-parameter", std::to_string(index) + "=" + std::to_string(value)});
        return renderedBy(host(arguments), wav);
    }
};

TEST_P(ParameterOutputEndToEnd, HostParametersChangeTheLevelsOfTheirOutputs)
{
    const auto reference = render({});
    ASSERT_GE(reference.channels.size(), 4u);
    const float mainLevel = reference.peak(mainLeft);
    const float auxLevel = reference.peak(auxOneLeft);
    ASSERT_GT(mainLevel, 0.1f);
    ASSERT_GT(auxLevel, 0.1f);
    EXPECT_EQ(reference.peak(mainRight), mainLevel);
    EXPECT_EQ(reference.peak(auxOneRight), auxLevel);
    for (std::size_t channel = 4; channel < reference.channels.size(); ++channel)
        EXPECT_EQ(reference.peak(channel), 0.0f) << "channel " << channel;

    // Expected peaks per channel in dB against the default render. A group at -30 dB or lower is
    // silenced outright, so the first group's gain at -60 dB leaves Main with the second group alone.
    constexpr float silent = -1000.0f;
    const float mainGroupAlone = decibels(mainGroupLevel, mainGroupLevel + auxGroupLevel);
    const struct
    {
        const char* what;
        std::vector<std::pair<int, float>> parameters;
        float expectedDb[4]; // main left, main right, aux 1 left, aux 1 right
    } cases[] = {
        {"master gain at its low end (-60 dB)", {{masterGain, 0.0f}}, {-60.0f, -60.0f, -60.0f, -60.0f}},
        {"master pan hard left", {{masterPan, 0.0f}}, {0.0f, silent, 0.0f, silent}},
        {"first group's gain at -60 dB",
         {{firstGroupGain, 0.0f}},
         {mainGroupAlone, mainGroupAlone, silent, silent}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto changed = render(c.parameters);
        ASSERT_EQ(changed.channels.size(), reference.channels.size());
        for (const std::size_t channel : {mainLeft, mainRight, auxOneLeft, auxOneRight})
        {
            const float peak = changed.peak(channel);
            const float expectedDb = c.expectedDb[channel];
            const float level = channel < auxOneLeft ? mainLevel : auxLevel;
            if (expectedDb == silent)
                EXPECT_EQ(peak, 0.0f) << "channel " << channel;
            else
                EXPECT_NEAR(decibels(peak, level), expectedDb, 0.1f) << "channel " << channel;
        }
        for (std::size_t channel = 4; channel < changed.channels.size(); ++channel)
            EXPECT_EQ(changed.peak(channel), 0.0f) << "channel " << channel;
    }

    // The loaded instrument has two groups: the last group's parameters reach nothing.
    const int lastGroupGain = firstGroupGain + 9 * groupParametersPerGroup;
    const auto untouched = render({{lastGroupGain, 0.0f}});
    EXPECT_TRUE(untouched.data == reference.data) << "the last group's gain changed the output";
}

INSTANTIATE_TEST_SUITE_P(Builds, ParameterOutputEndToEnd, pluginBuilds(), nameOf);

} // namespace
