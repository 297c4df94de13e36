// A looped sample rendered through the built VST3 and VST2 plug-ins by the headless host: a
// constant-level sample recorded at 44.1 kHz, looped over frames 0 to 3,999 and played at 48 kHz, holds
// its level through every wrap of the loop, from memory and streamed.
#include "tests/plugin/EndToEndFixture.h"
#include "tests/plugin/RenderedWav.h"
#include "tests/support/InstrumentFileWriter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace end_to_end;

constexpr float sampleLevel = 0.5f;
// One wrap every 4,353.65 samples at 48 kHz: five in the render.
constexpr std::uint64_t loopEnd = 4000;

// The note is held for the whole render: half a second at 48 kHz.
constexpr std::size_t heldSamples = 24000;

class LoopEndToEnd : public InstalledPluginTest
{
protected:
    // The one instrument of the default folder: a constant sample over every key, looped from frame 0.
    void writeInstrument(bool streaming) const
    {
        test_support::InstrumentFile instrument;
        instrument.instrumentName = "Loop";
        instrument.params.streamingEnabled = instrument.params.requestedStreamingEnabled = streaming ? 1 : 0;
        auto& group = instrument.addGroup("Group");
        group.record.active = 1;
        auto& zone = group.addZone(
            "constant", test_support::SampleRecord::mono(std::vector<float>(4800, sampleLevel), 44100));
        zone.record.loopMode = 2;
        zone.record.loopStart = 0;
        zone.record.loopEnd = loopEnd;
        const auto folder = defaultInstrumentFolder();
        ASSERT_TRUE(folder.isDirectory() || folder.createDirectory());
        instrument.writeTo(folder.getChildFile("loop.zrk").getFullPathName().toStdString());
    }

    // The held note, rendered once the instrument has loaded.
    RenderedChannels render() const
    {
        const auto wav = home.getChildFile("out.wav");
        return renderedBy(host({"--render", wav.getFullPathName().toStdString(), "--notes", "60:127:0:0.5",
                                "--seconds", "0.5", "--rate", "48000", "--block", "256", "--settle", "1"}),
                          wav);
    }
};

TEST_P(LoopEndToEnd, ALoopFromFrameZeroHoldsItsLevelThroughEveryWrap)
{
    for (const bool streaming : {false, true})
    {
        SCOPED_TRACE(streaming ? "streamed" : "in memory");
        ASSERT_NO_FATAL_FAILURE(writeInstrument(streaming));
        const RenderedChannels rendered = render();
        ASSERT_GE(rendered.channels.size(), 2u);
        for (const auto& channel : rendered.channels)
        {
            ASSERT_GE(channel.size(), heldSamples);
            const auto sounding =
                std::find_if(channel.begin(), channel.end(), [](float v) { return v != 0.0f; });
            ASSERT_LT(sounding - channel.begin(), 1000);
            // The note's first two samples read its first pass from frame 0 (with silence before it);
            // from then on it holds the level it ends with, to a ten-thousandth.
            const float level = channel[heldSamples - 1];
            ASSERT_GT(level, 0.1f);
            int departures = 0;
            std::string first;
            for (auto at = sounding + 2; at < channel.begin() + heldSamples; ++at)
                if (std::fabs(*at - level) > 1e-4f * level && departures++ == 0)
                    first = "sample " + std::to_string(at - channel.begin()) + ": " +
                            std::to_string(*at / level) + " of the level";
            EXPECT_EQ(departures, 0) << "the first at " << first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, LoopEndToEnd, pluginBuilds(), nameOf);

} // namespace
