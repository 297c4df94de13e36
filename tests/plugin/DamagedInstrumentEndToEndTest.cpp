// Instruments with a damaged zone record, loaded by the built plug-ins in the headless host: the
// damaged zone must neither hang nor crash the host's audio thread, and the instrument's other zones
// go on playing.
#include "tests/plugin/EndToEndFixture.h"

#include "tests/support/InstrumentFileWriter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

class DamagedInstrumentEndToEnd : public end_to_end::InstalledPluginTest
{
protected:
    // One active group: a healthy looping zone on key 60 and the damaged zone, also looping, on key 62.
    void
    install(const std::function<void(test_support::GroupRecord&, test_support::ZoneRecord&)>& damage) const
    {
        test_support::InstrumentFile instrument;
        instrument.instrumentName = "Damaged";
        auto& group = instrument.addGroup("Group");
        group.record.active = 1;
        for (const int key : {60, 62})
        {
            auto& zone =
                group.addZone("zone " + std::to_string(key),
                              test_support::SampleRecord::mono(std::vector<float>(4800, 0.5f), 48000));
            zone.record.lowKey = zone.record.highKey = key;
            zone.record.rootKey = key;
            zone.record.loopMode = 2;
            zone.record.loopStart = 100;
            zone.record.loopEnd = 4000;
            if (key == 62)
                damage(group.record, zone.record);
        }
        const auto folder = defaultInstrumentFolder();
        ASSERT_TRUE(folder.createDirectory());
        instrument.writeTo(folder.getChildFile("damaged.zrk").getFullPathName().toStdString());
    }
};

TEST_P(DamagedInstrumentEndToEnd, ADamagedZoneNeitherHangsNorSilencesTheInstrument)
{
    const struct
    {
        const char* what;
        std::function<void(test_support::GroupRecord&, test_support::ZoneRecord&)> damage;
    } cases[] = {
        {"zone tune beyond any pitch", [](auto&, auto& zone) { zone.tune = 3e38f; }},
        {"root key at the lowest 32-bit value",
         [](auto&, auto& zone) { zone.rootKey = std::numeric_limits<std::int32_t>::min(); }},
        {"a rate of 2^80 frames per sample", [](auto&, auto& zone) { zone.tune = 96000.0f; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(install(c.damage));
        // The damaged note first, then a healthy one.
        const auto run = host({"--render", home.getChildFile("out.wav").getFullPathName().toStdString(),
                               "--notes", "62:100:0.01:0.2,60:100:0.05:0.2", "--seconds", "0.3", "--rate",
                               "48000", "--block", "256", "--settle", "1"});
        ASSERT_FALSE(run.timedOut) << run.errors;
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const double peak = std::atof(run["render-peak"].c_str());
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_GT(peak, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, DamagedInstrumentEndToEnd, end_to_end::pluginBuilds(), end_to_end::nameOf);

} // namespace
