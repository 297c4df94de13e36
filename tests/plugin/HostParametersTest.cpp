// The host parameters of the processor in this process: the tree as the host sees it, and what a
// change writes into the engine.
#include "plugin/CTQR.h"
#include "tests/plugin/LibraryTestSupport.h"

#include "engine/MGroup.h"
#include "engine/RelaxedAccess.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Byte-for-byte equality of two records (floats compared by their bits).
bool sameBytes(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

using library_test::makeProcessor;

// One host parameter as the test expects it. Range, skew and default are in the parameter's own
// units, not normalised, and groupIds names the enclosing groups.
struct ExpectedParameter
{
    std::string id;
    std::string name;
    std::string label;
    float minimum;
    float maximum;
    float skew;
    float defaultValue;
    bool isBool;
    std::vector<std::string> groupIds; // outermost first
};

// Builds the 93 expected parameters in host order: six instrument parameters, seventeen effect
// parameters under fxs, then seven per group for ten groups. A group parameter's id is the group
// index, a space and a code.
std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> expected = {
        {"2", "Gain", "dB", -60, 6, 1, 0, false, {"instrument"}},
        {"3", "Pan", "", -1, 1, 1, 0, false, {"instrument"}},
        {"1", "Glide Time", "s", 0, 1, 0.2f, 0, false, {"instrument"}},
        {"10", "Filter Cutoff Frequency", "", 0, 1, 0.2f, 1, false, {"instrument"}},
        {"4", "LFO Rate", "hz", 0.001f, 20, 1, 1, false, {"instrument"}},
        {"5", "LFO Depth", "", 0, 1, 1, 1, false, {"instrument"}},
    };
    // Effect parameters share minimum 0, skew 1 and default 0. A switch gets a maximum of 1
    // whatever maximum is passed, and each one sits in the fxs group under its effect's subgroup.
    const auto effect = [&](const char* sub, const char* id, const char* name, bool isBool, float maximum = 1,
                            const char* label = "") {
        expected.push_back({id, name, label, 0, isBool ? 1.0f : maximum, 1, 0, isBool, {"fxs", sub}});
    };
    effect("dist", "200", "Distortion Enable", true);
    effect("dist", "400", "Distortion Drive", false);
    effect("dist", "401", "Distortion Gain", false);
    effect("dist", "402", "Distortion Mix", false);
    effect("delay", "201", "Delay Enable", true);
    effect("delay", "405", "Delay Time", false, 8, "s");
    effect("delay", "406", "Delay Feedback", false);
    effect("delay", "407", "Delay Mix", false);
    effect("chorus", "202", "Chorus Enable", true);
    effect("chorus", "409", "Chorus Mod", false);
    effect("chorus", "408", "Chorus Frequency", false);
    effect("chorus", "410", "Chorus Mix", false);
    effect("reverb", "203", "Reverb Enable", true);
    effect("reverb", "411", "Reverb Size", false);
    effect("reverb", "412", "Reverb Damping", false);
    effect("reverb", "413", "Reverb Width", false);
    effect("reverb", "414", "Reverb Mix", false);
    for (int k = 0; k < 10; ++k)
    {
        // Subgroup ids and parameter names carry a trailing space, so "Group 1 " plus "Gain"
        // spells "Group 1 Gain".
        const std::string sub = "Group " + std::to_string(k + 1) + " ";
        const std::string index = std::to_string(k) + " ";
        expected.push_back({index + "100", sub + "Gain", "dB", -60, 6, 1, 0, false, {"groups", sub}});
        expected.push_back({index + "106", sub + "Pan", "", -1, 1, 1, 0, false, {"groups", sub}});
        expected.push_back({index + "107", sub + "Tune", "semitone", -12, 12, 1, 0, false, {"groups", sub}});
        expected.push_back({index + "101", sub + "Attack", "", 0, 2, 1, 1, false, {"groups", sub}});
        expected.push_back({index + "102", sub + "Decay", "", 0, 2, 1, 1, false, {"groups", sub}});
        expected.push_back({index + "103", sub + "Sustain", "", 0, 2, 1, 1, false, {"groups", sub}});
        expected.push_back({index + "104", sub + "Release", "", 0, 2, 1, 1, false, {"groups", sub}});
    }
    return expected;
}

// Walks every host index and checks name, label, id, version hint, type, range, default and group
// path. A switch must be a bool parameter, and anything else a float parameter with no step
// interval.
TEST(HostParameters, TreeListsTheParametersInHostOrderWithExactSpellings)
{
    auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    const auto expected = expectedParameters();
    ASSERT_EQ(parameters.size(), static_cast<int>(expected.size()));
    // 6 instrument + 17 effect + 10 × 7 group parameters = 93.
    ASSERT_EQ(expected.size(), 93u);

    for (int i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE("host index " + std::to_string(i));
        const auto& e = expected[static_cast<std::size_t>(i)];
        auto* parameter = parameters[i];
        EXPECT_EQ(parameter->getParameterIndex(), i);
        EXPECT_EQ(parameter->getName(1024).toStdString(), e.name);
        EXPECT_EQ(parameter->getLabel().toStdString(), e.label);
        EXPECT_TRUE(parameter->isAutomatable());

        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->paramID.toStdString(), e.id);
        EXPECT_EQ(withId->getVersionHint(), 2);

        if (e.isBool)
        {
            ASSERT_NE(dynamic_cast<juce::AudioParameterBool*>(parameter), nullptr);
            EXPECT_EQ(parameter->getDefaultValue(), 0.0f);
        }
        else
        {
            auto* ranged = dynamic_cast<juce::AudioParameterFloat*>(parameter);
            ASSERT_NE(ranged, nullptr);
            EXPECT_EQ(ranged->range.start, e.minimum);
            EXPECT_EQ(ranged->range.end, e.maximum);
            EXPECT_EQ(ranged->range.interval, 0.0f);
            EXPECT_EQ(ranged->range.skew, e.skew);
            EXPECT_EQ(ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
            // The default is held normalised. Converting it back must give the expected plain
            // value, and get() must return that same value since nothing has changed it yet.
            EXPECT_NEAR(ranged->convertFrom0to1(parameter->getDefaultValue()), e.defaultValue, 1e-6f);
            EXPECT_EQ(ranged->get(), e.defaultValue);
        }

        // The enclosing groups come from the outermost down, matching the order of groupIds.
        const auto groups = processor->getParameterTree().getGroupsForParameter(parameter);
        ASSERT_EQ(groups.size(), static_cast<int>(e.groupIds.size()));
        for (std::size_t g = 0; g < e.groupIds.size(); ++g)
            EXPECT_EQ(groups[static_cast<int>(g)]->getID().toStdString(), e.groupIds[g]);
    }
}

// Checks the three top groups, the four effect subgroups and the ten group subgroups by id, name
// and the "-" separator.
TEST(HostParameters, GroupsCarryTheirNamesAndSeparator)
{
    auto processor = makeProcessor();
    const auto top = processor->getParameterTree().getSubgroups(false);
    ASSERT_EQ(top.size(), 3);
    const char* topIds[] = {"instrument", "fxs", "groups"};
    const char* topNames[] = {"Instrument Parameters", "Effect Parameters", "Group Parameters"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(top[i]->getID(), topIds[i]);
        EXPECT_EQ(top[i]->getName(), topNames[i]);
        EXPECT_EQ(top[i]->getSeparator(), "-");
    }

    const auto effects = top[1]->getSubgroups(false);
    ASSERT_EQ(effects.size(), 4);
    const char* effectIds[] = {"dist", "delay", "chorus", "reverb"};
    const char* effectNames[] = {"Distortion Parameters", "Delay Parameters", "Chorus Parameters",
                                 "Reverb Parameters"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(effects[i]->getID(), effectIds[i]);
        EXPECT_EQ(effects[i]->getName(), effectNames[i]);
        EXPECT_EQ(effects[i]->getSeparator(), "-");
    }

    const auto groups = top[2]->getSubgroups(false);
    ASSERT_EQ(groups.size(), 10);
    EXPECT_EQ(groups[0]->getID(), "Group 1 ");
    // The name is the id plus " Parameters", so the id's trailing space yields two spaces.
    EXPECT_EQ(groups[0]->getName(), "Group 1  Parameters");
    EXPECT_EQ(groups[9]->getID(), "Group 10 ");
    EXPECT_EQ(groups[9]->getName(), "Group 10  Parameters");
    EXPECT_EQ(groups[9]->getSeparator(), "-");
}

// Normalised defaults follow from the ranges. Index 0 is gain -60..6 dB at 0 dB, so (0 + 60) / 66.
// Index 4 is LFO rate 0.001..20 at 1, so 0.999 / 19.999. Indices 23 to 26 are group 1's gain, pan,
// tune and attack, and 92 is group 10's release: 1 in 0..2 is 0.5.
TEST(HostParameters, NormalisedDefaultsAndTheSkewedMidpoint)
{
    auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    const struct
    {
        int index;
        float normalisedDefault;
    } defaults[] = {
        {0, 60.0f / 66.0f}, {1, 0.5f},  {2, 0.0f},  {3, 1.0f},  {4, 0.999f / 19.999f},
        {5, 1.0f},          {6, 0.0f},  {7, 0.0f},  {11, 0.0f}, {23, 60.0f / 66.0f},
        {24, 0.5f},         {25, 0.5f}, {26, 0.5f}, {92, 0.5f},
    };
    for (const auto& d : defaults)
        EXPECT_NEAR(parameters[d.index]->getDefaultValue(), d.normalisedDefault, 1e-6f) << d.index;

    // Skew 0.2: the middle of the host's travel is 0.5 to the power 5.
    for (const int index : {2, 3})
    {
        auto* ranged = dynamic_cast<juce::AudioParameterFloat*>(parameters[index]);
        // JUCE maps a normalised p to start + (end - start) × p^(1 / skew), so with skew 0.2 over
        // 0..1, 0.5 gives 0.5^5 = 0.03125.
        EXPECT_FLOAT_EQ(ranged->convertFrom0to1(0.5f), 0.03125f) << index;
    }
    parameters[2]->setValue(0.5f);
    // Glide time is stored at 1000 times the host's seconds, so 0.03125 becomes 31.25, while
    // filter cutoff keeps the host's value as it is.
    EXPECT_FLOAT_EQ(processor->instrument.params.glideTime, 31.25f);
    parameters[3]->setValue(0.5f);
    EXPECT_FLOAT_EQ(processor->instrument.params.filterCutoff, 0.03125f);
}

// Creating the host parameters must not push their defaults into the engine: the settings block
// stays byte-equal to that of a fresh MInstrument.
TEST(HostParameters, CreatingThemLeavesTheEnginesOwnDefaults)
{
    auto processor = makeProcessor();
    const MInstrument reference;
    EXPECT_TRUE(sameBytes(&processor->instrument.params, &reference.params, sizeof(MInstrumentParams)));
    // Host defaults that differ from the engine's stay on the host side.
    EXPECT_EQ(processor->instrument.params.lfoDepth, 0.0f);
    // Filter cutoff's host default is 1, yet the engine stays at 0; distortion drive's host
    // default is 0, yet the engine stays at 1.
    EXPECT_EQ(processor->instrument.params.filterCutoff, 0.0f);
    EXPECT_EQ(processor->instrument.params.distortionDrive, 1.0f);
    EXPECT_EQ(processor->instrument.getGroup(0)->params.attackScale, 1.0f);
}

// Bytes of the block that differ from `before`, as 32-bit word offsets.
std::vector<std::size_t> changedWords(const MInstrumentParams& before, const MInstrumentParams& after)
{
    std::vector<std::size_t> offsets;
    const auto* a = reinterpret_cast<const unsigned char*>(&before);
    const auto* b = reinterpret_cast<const unsigned char*>(&after);
    // Steps through the block four bytes at a time, so one changed float or 32-bit field yields
    // exactly one offset.
    for (std::size_t offset = 0; offset < sizeof(MInstrumentParams); offset += 4)
        if (std::memcmp(a + offset, b + offset, 4) != 0)
            offsets.push_back(offset);
    return offsets;
}

float floatAt(const MInstrumentParams& block, std::size_t offset)
{
    float value = 0.0f;
    // memcpy reads the float out of raw bytes without casting the pointer to float.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&block) + offset, sizeof value);
    return value;
}

// Each continuous instrument or effect parameter must change exactly one 32-bit word of the
// settings block, at a fixed offset, to its plain value. Index 0 at 0.5 gives -60 + 0.5 × 66 = -27
// dB. Index 4 at 0.5 gives 0.001 + 0.5 × 19.999 = 10.0005. Index 11, delay time 0..8, at 0.5 gives
// 4. The switches 6, 10, 14 and 18 are tested separately.
TEST(HostParameters, EachInstrumentAndEffectParameterWritesOnlyItsField)
{
    const struct
    {
        int index;
        float normalised;
        std::size_t offset;
        float stored;
    } cases[] = {
        {0, 0.5f, 48, -27.0f},   {1, 0.75f, 52, 0.5f},  {2, 1.0f, 44, 1000.0f}, {3, 1.0f, 96, 1.0f},
        {4, 0.5f, 68, 10.0005f}, {5, 0.25f, 72, 0.25f}, {7, 0.5f, 112, 0.5f},   {8, 0.25f, 116, 0.25f},
        {9, 0.75f, 120, 0.75f},  {11, 0.5f, 140, 4.0f}, {12, 0.3f, 148, 0.3f},  {13, 0.6f, 152, 0.6f},
        {15, 0.2f, 164, 0.2f},   {16, 0.4f, 160, 0.4f}, {17, 0.9f, 168, 0.9f},  {19, 0.1f, 176, 0.1f},
        {20, 0.2f, 180, 0.2f},   {21, 0.3f, 184, 0.3f}, {22, 0.4f, 188, 0.4f},
    };
    auto processor = makeProcessor();
    auto& block = processor->instrument.params;
    for (const auto& c : cases)
    {
        SCOPED_TRACE("host index " + std::to_string(c.index));
        const MInstrumentParams before = block;
        processor->getParameters()[c.index]->setValue(c.normalised);
        // Comparing the whole list of changed words catches a write to a neighbouring field as
        // well as a missed write. Indices 15 and 16 land at 164 and 160, so host order need not
        // follow field order.
        EXPECT_EQ(changedWords(before, block), std::vector<std::size_t>{c.offset});
        EXPECT_NEAR(floatAt(block, c.offset), c.stored, 1e-4f);
    }

    // Derived values follow at once.
    processor->getParameters()[0]->setValue(1.0f); // +6 dB
    // +6 dB gives a linear master gain target of 10^(6/20), about 1.995.
    EXPECT_NEAR(processor->instrument.getMasterGainTarget(), std::pow(10.0f, 6.0f / 20.0f), 1e-5f);
    processor->getParameters()[1]->setValue(0.25f); // pan -0.5
    // Pan -0.5 leaves the left side at 1 and scales the right to 1 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(processor->instrument.getPanLeft(), 1.0f);
    EXPECT_FLOAT_EQ(processor->instrument.getPanRight(), 0.5f);
    // The increment is read first so that raising the rate to its maximum of 20 can be seen to
    // raise it.
    const auto increment = processor->instrument.getInstrumentLfo().getIncrement();
    processor->getParameters()[4]->setValue(1.0f);
    EXPECT_GT(processor->instrument.getInstrumentLfo().getIncrement(), increment);
}

// Each effect switch is a 32-bit integer field. A host value of 1 must store exactly 1, and 0 must
// store 0.
TEST(HostParameters, SwitchesWriteExactlyOneOrZero)
{
    const struct
    {
        int index;
        std::int32_t MInstrumentParams::*field;
    } switches[] = {
        {6, &MInstrumentParams::distortionEnabled},
        {10, &MInstrumentParams::delayEnabled},
        {14, &MInstrumentParams::chorusEnabled},
        {18, &MInstrumentParams::reverbEnabled},
    };
    auto processor = makeProcessor();
    auto& block = processor->instrument.params;
    for (const auto& s : switches)
    {
        SCOPED_TRACE("host index " + std::to_string(s.index));
        // Seeding 7 shows that the write replaces the value instead of keeping any nonzero value,
        // and the word count shows that nothing else changes.
        block.*s.field = 7;
        const MInstrumentParams before = block;
        processor->getParameters()[s.index]->setValue(1.0f);
        EXPECT_EQ(block.*s.field, 1);
        EXPECT_EQ(changedWords(before, block).size(), 1u);
        processor->getParameters()[s.index]->setValue(0.0f);
        EXPECT_EQ(block.*s.field, 0);
    }
}

// Host parameters exist for ten groups, but a change reaches only a group the instrument has. For
// an existing group it writes just that field, leaving other groups and the settings block alone.
TEST(HostParameters, GroupParametersReachOnlyGroupsTheInstrumentHas)
{
    auto processor = makeProcessor();
    auto& engine = processor->instrument;
    ASSERT_EQ(engine.getNumGroups(), 1);
    engine.createGroup("Second");
    ASSERT_EQ(engine.getNumGroups(), 2);
    MGroupParams saved[2];
    for (int g = 0; g < 2; ++g)
        saved[g] = engine.getGroup(g)->params;

    // Group k's row r sits at host index 23 + 7 × k + r, so 23 + 14 is the first row of the third
    // group.
    const auto& parameters = processor->getParameters();
    // "Group 3 Gain" (ID "2 100"): the instrument has two groups, so nothing changes.
    for (int row = 0; row < 7; ++row)
        parameters[23 + 14 + row]->setValue(0.0f);
    for (int g = 0; g < 2; ++g)
        EXPECT_TRUE(sameBytes(&engine.getGroup(g)->params, &saved[g], sizeof(MGroupParams))) << g;

    // "Group 2 ..." (IDs "1 1xx") write the second group's fields.
    const struct
    {
        int row;
        float normalised;
        float MGroupParams::*field;
        float stored;
    } rows[] = {
        {0, 0.5f, &MGroupParams::volume, -27.0f},     {1, 0.25f, &MGroupParams::pan, -0.5f},
        {2, 0.75f, &MGroupParams::tune, 6.0f},        {3, 0.1f, &MGroupParams::attackScale, 0.2f},
        {4, 0.2f, &MGroupParams::decayScale, 0.4f},   {5, 0.3f, &MGroupParams::sustainScale, 0.6f},
        {6, 1.0f, &MGroupParams::releaseScale, 2.0f},
    };
    // Worked values for the second group: volume -60 + 0.5 × 66 = -27, pan -1 + 0.25 × 2 = -0.5,
    // tune -12 + 0.75 × 24 = 6. Each envelope scale is twice the normalised value over 0..2.
    for (const auto& r : rows)
    {
        SCOPED_TRACE("row " + std::to_string(r.row));
        MGroupParams expected = engine.getGroup(1)->params;
        expected.*r.field = r.stored;
        parameters[23 + 7 + r.row]->setValue(r.normalised);
        EXPECT_NEAR(engine.getGroup(1)->params.*r.field, r.stored, 1e-5f);
        engine.getGroup(1)->params.*r.field = r.stored; // exact compare of every other byte
        EXPECT_TRUE(sameBytes(&engine.getGroup(1)->params, &expected, sizeof(MGroupParams)));
        EXPECT_TRUE(sameBytes(&engine.getGroup(0)->params, &saved[0], sizeof(MGroupParams)));
    }
    // Group parameters leave the settings block alone.
    const MInstrumentParams block = engine.params;
    // 0.1 on group 1's gain gives -60 + 0.1 × 66 = -53.4 dB in group 0's volume, with no word of
    // the settings block changed.
    parameters[23]->setValue(0.1f);
    EXPECT_TRUE(changedWords(block, engine.params).empty());
    EXPECT_NEAR(engine.getGroup(0)->params.volume, -53.4f, 1e-4f);
}

// A group parameter change is skipped while a load replaces the groups; when any other thread holds
// the engine structure, it lands as that thread lets go, without the changing thread waiting.
TEST(HostParameters, GroupChangesWaitForOtherHoldersAndAreSkippedOnlyDuringALoad)
{
    const test_support::TempFolder folder("sampler-group-changes");
    library_test::writeInstrument(folder / "a.zrk", "A");
    auto processor = makeProcessor();
    auto* groupGain = processor->getParameters()[23];
    // Each change runs on a fresh thread that is joined at once. While this thread holds the
    // structure below, a setValue that waited for it would never return, and the join would hang.
    const auto setFromHost = [&](float value) { std::thread([&] { groupGain->setValue(value); }).join(); };

    juce::WaitableEvent inLoad;
    juce::WaitableEvent letGo;
    // The hook blocks the load just before the engine loads and signals inLoad, so the change
    // below arrives mid-load.
    processor->beforeEngineLoadForTesting = [&](const juce::String&)
    {
        inLoad.signal();
        letGo.wait();
    };
    processor->setInstrumentFolder(library_test::pathText(folder.path()));
    ASSERT_TRUE(inLoad.wait(30000));
    // Normalised 0 is -60 dB. Because the load skips the change, the loaded group still reads 0
    // afterwards.
    setFromHost(0.0f);
    letGo.signal();
    ASSERT_TRUE(library_test::pumpUntilIdle(*processor));
    EXPECT_EQ(processor->instrument.getGroup(0)->params.volume, 0.0f);

    {
        // Here this thread holds the structure itself, so the change is deferred and shows as -60
        // only once the lock is released at the end of the block.
        const auto structure = processor->tryHoldEngineStructure();
        ASSERT_TRUE(structure.owns_lock());
        setFromHost(0.0f);
        EXPECT_EQ(processor->instrument.getGroup(0)->params.volume, 0.0f);
    }
    EXPECT_EQ(processor->instrument.getGroup(0)->params.volume, -60.0f);
}

// Host automation against threads that save the state, reset and prepare, all holding the engine
// structure now and then: every change lands, at once or as the holder lets go.
TEST(HostParameters, NoGroupChangeIsLostToConcurrentSavesResetsAndPrepares)
{
    auto processor = makeProcessor();
    auto* groupGain = processor->getParameters()[23];
    const auto& gain = dynamic_cast<const juce::AudioParameterFloat&>(*groupGain);
    const MGroup* group = processor->instrument.getGroup(0);

    std::atomic<bool> stop{false};
    std::vector<std::thread> holders;
    // Three threads keep taking the engine structure by saving state, resetting, and preparing at
    // alternating sample rates until the host thread ends.
    holders.emplace_back(
        [&]
        {
            while (!stop)
            {
                juce::MemoryBlock state;
                processor->getStateInformation(state);
            }
        });
    holders.emplace_back(
        [&]
        {
            while (!stop)
                processor->reset();
        });
    holders.emplace_back(
        [&]
        {
            for (int round = 0; !stop; ++round)
                processor->prepareToPlay(round % 2 == 0 ? 44100.0 : 48000.0, 256);
        });

    int firstLost = -1;
    std::thread host(
        [&]
        {
            for (int change = 0; change < 2000; ++change)
            {
                groupGain->setValue(static_cast<float>(change % 1000) / 1000.0f);
                // The engine's group volume must reach the parameter's plain value in dB, as the
                // host side now holds it.
                const float expected = gain.get();
                // Each change gets five seconds to land. A change still missing then is recorded
                // in firstLost, and the host loop stops.
                const double deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;
                while (relaxedLoad(group->params.volume) != expected)
                {
                    if (juce::Time::getMillisecondCounterHiRes() > deadline)
                    {
                        firstLost = change;
                        return;
                    }
                    std::this_thread::yield();
                }
            }
        });
    host.join();
    // stop is set only after the host thread ends, so the holders contend throughout every change.
    stop = true;
    for (auto& holder : holders)
        holder.join();
    EXPECT_EQ(firstLost, -1);
}

// Hosts automate on their audio thread while the message loop runs: a change must neither allocate
// nor post to the message thread (posting takes a lock and grows JUCE's message queue on Linux).
TEST(HostParameters, ChangesOnTheAudioThreadAllocateNothingWhileTheMessageLoopRuns)
{
    auto processor = makeProcessor();
    // A second group makes the group-2 parameters write real fields as well.
    processor->instrument.createGroup("Second");
    const auto& parameters = processor->getParameters();
    long allocations = -1;
    long releases = -1;
    library_test::runOnOtherThreadWhileThePumpRuns(
        [&](const std::function<void()>& letTheLoopRun)
        {
            // The counter spans all three rounds and the loop runs between them, so any allocation
            // or release during a change, or in handling anything it posted, is counted.
            const test_support::ScopedAllocationCounter counter;
            for (int round = 0; round < 3; ++round)
            {
                for (auto* parameter : parameters)
                    parameter->setValue(round == 1 ? 0.25f : 0.75f);
                // Running the message loop between rounds lets it handle anything a change might
                // have posted while the counter is still live.
                letTheLoopRun();
            }
            allocations = counter.allocations();
            releases = counter.releases();
        });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(releases, 0);
}

} // namespace
