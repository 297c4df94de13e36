/*
 * Exercises the MInstrument engine through its public calls: construction defaults, clear and
 * reset, group creation and activation, voice building, tempo, gain and pan, the LFO, and the
 * hand-off of effects settings. Each test builds its own engine, so no state carries from one test
 * to the next. A RecordingDelegate attached with setDelegate counts notification callbacks.
 * bytesOf compares whole settings blocks byte for byte, so fields a call should leave alone are
 * checked as well. The audio-thread test takes the activeGroups lock itself with try_to_lock
 * before calling the WhileHeld variants, and expects no notification from those calls.
 */
#include "engine/MDSVoice.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"
#include "resources/DefaultPlayerLayout.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Delegate stub that counts only the two notifications the tests check; loadProgress returns true
// and locateMissingSample leaves its buffer untouched, so neither affects any result.
class RecordingDelegate : public ZRKDelegate
{
public:
    bool loadProgress(float, const std::string&, const std::string&) override { return true; }
    void activeGroupsChanged() override { ++activeGroupChanges; }
    void locateMissingSample(const std::string&, char*) override {}
    void parametersChanged() override { ++parameterChanges; }

    // Incremented once per activeGroupsChanged call; tests compare it with the number of real
    // changes made to the active list.
    int activeGroupChanges = 0;
    int parameterChanges = 0;
};

// The stored bytes of a settings block.
std::array<std::uint8_t, sizeof(MInstrumentParams)> bytesOf(const MInstrumentParams& params)
{
    // Value-initialised and then fully overwritten by memcpy; because the whole object is copied,
    // any padding bytes take part in the comparison too.
    std::array<std::uint8_t, sizeof(MInstrumentParams)> bytes{};
    std::memcpy(bytes.data(), &params, sizeof params);
    return bytes;
}

// Keeps the order getActiveGroups returns, so the equality checks in the tests also check
// activation order.
std::vector<std::string> activeGroupNames(MInstrument& engine)
{
    std::vector<std::string> names;
    for (const MGroup* group : engine.getActiveGroups())
        names.push_back(group->name);
    return names;
}
} // namespace

// Pins the state a freshly built engine has before any load: one default group that is both active
// and current, 32 streaming voices with 44100-frame 16-bit halves, and unit gain and pan.
TEST(Instrument, StartsWithOneActiveCurrentDefaultGroup)
{
    MInstrument engine;
    EXPECT_EQ(engine.getVersion(), 21003);
    ASSERT_EQ(engine.getNumGroups(), 1);
    MGroup* group = engine.getGroup(0);
    EXPECT_EQ(group->name, "Default Group");
    EXPECT_EQ(group->params.active, 1);
    EXPECT_TRUE(engine.isGroupActive(group));
    EXPECT_EQ(engine.getCurrentGroup(), group);
    EXPECT_EQ(engine.getCurrentGroupIndex(), 0);
    // Indices past the end and negative indices both give nullptr instead of failing.
    EXPECT_EQ(engine.getGroup(1), nullptr);
    EXPECT_EQ(engine.getGroup(-1), nullptr);

    EXPECT_EQ(engine.instrumentName, "Untitled");
    EXPECT_EQ(engine.instrumentVendor, "Quendalis");
    EXPECT_EQ(engine.layoutXml, defaultPlayerLayout);
    EXPECT_TRUE(engine.backgroundImage.empty());

    EXPECT_EQ(engine.params.streamBufferLength, 44100);
    EXPECT_EQ(engine.params.requestedStreamBufferLength, 44100);
    EXPECT_EQ(engine.params.stream16Bit, 1);
    EXPECT_EQ(engine.params.streamingEnabled, 1);
    EXPECT_EQ(engine.params.voiceCount, 32);
    EXPECT_EQ(engine.params.requestedVoiceCount, 32);
    EXPECT_EQ(engine.params.filterType, 0);
    EXPECT_EQ(engine.params.themeColour, 0u);

    // Voices are built from the constructor's settings, so each one is a streaming voice whose
    // half length equals streamBufferLength and whose buffer type follows stream16Bit.
    ASSERT_EQ(engine.getNumVoices(), 32);
    for (int i = 0; i < engine.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<MDSVoice*>(engine.getVoice(i));
        ASSERT_NE(voice, nullptr);
        EXPECT_FALSE(voice->isActive());
        EXPECT_EQ(voice->getHalfLength(), 44100);
        EXPECT_TRUE(voice->hasInt16Halves());
        EXPECT_FALSE(voice->hasFloatHalves());
    }

    EXPECT_EQ(engine.getSampleRate(), 44100.0f);
    EXPECT_EQ(engine.getMasterGainTarget(), 1.0f);
    EXPECT_EQ(engine.getPanLeft(), 1.0f);
    EXPECT_EQ(engine.getPanRight(), 1.0f);
    EXPECT_EQ(engine.getTempo(), 120.0f);
    EXPECT_EQ(engine.getBeatsPerBar(), 4);
    EXPECT_FALSE(engine.isStopping());
}

// clear drops the groups and the instrument's contents, but keeps the settings block, the name,
// vendor and layout texts, and the voice pool.
TEST(Instrument, ClearRemovesTheInstrumentButKeepsSettingsTextsLayoutAndPool)
{
    MInstrument engine;
    engine.createGroup("Second");
    engine.params.volume = -6.0f;
    engine.instrumentName = "Piano";
    engine.instrumentVendor = "Someone";
    engine.layoutXml = "<player/>";
    engine.backgroundImage = {1, 2, 3};
    engine.infoText = "info";
    engine.extraStrings.push_back("a");
    engine.extraStrings.push_back("b");
    // Copied before clear so the byte comparison below catches any write to the block, even to
    // fields clear has no reason to touch.
    const MInstrumentParams before = engine.params;
    const MVoice* firstVoice = engine.getVoice(0);

    engine.clear();

    EXPECT_EQ(engine.getNumGroups(), 0);
    EXPECT_EQ(engine.getGroup(0), nullptr);
    EXPECT_EQ(engine.getCurrentGroup(), nullptr);
    // With no groups left, the current index falls to -1 instead of staying at 0.
    EXPECT_EQ(engine.getCurrentGroupIndex(), -1);
    EXPECT_TRUE(engine.getActiveGroups().empty());
    EXPECT_TRUE(engine.backgroundImage.empty());
    EXPECT_TRUE(engine.infoText.empty());
    EXPECT_TRUE(engine.extraStrings.empty());

    EXPECT_EQ(bytesOf(engine.params), bytesOf(before));
    EXPECT_EQ(engine.instrumentName, "Piano");
    EXPECT_EQ(engine.instrumentVendor, "Someone");
    EXPECT_EQ(engine.layoutXml, "<player/>");
    EXPECT_EQ(engine.getNumVoices(), 32);
    // Same pointer, not just the same count: the pool is kept, not rebuilt.
    EXPECT_EQ(engine.getVoice(0), firstVoice);
}

TEST(Instrument, SetDefaultParamsWritesDefaultsAndLeavesKeptFields)
{
    MInstrument engine;
    // Every byte is filled with a sentinel so the comparison shows exactly which fields
    // setDefaultParams writes; fields it skips, such as the stream and voice settings, must still
    // read the sentinel afterwards.
    std::memset(&engine.params, 0x5A, sizeof engine.params);
    engine.backgroundImage = {9};
    engine.layoutXml.clear();

    // Every field the defaults cover, written over the sentinel; all other bytes keep the sentinel.
    MInstrumentParams expected;
    std::memset(&expected, 0x5A, sizeof expected);
    expected.interpolationMode = 2;
    expected.velocityCurve = 0;
    expected.volume = 0.0f;
    expected.pan = 0.0f;
    expected.lfoShape = 0;
    expected.lfoTarget = 1;
    expected.modSource = 1;
    expected.lfoRate = 3.0f;
    expected.lfoDepth = 0.0f;
    expected.reverbSend = 0.0f;
    expected.velocityFloorDb = -48;
    expected.velocityCeilingDb = 0;
    expected.outputClip = 1;
    expected.distortionDrive = 1.0f;
    expected.distortionGain = 0.7f;
    expected.distortionMix = 0.5f;
    expected.delayTime = 0.25f;
    expected.delayFeedback = 0.01f;
    expected.delayMix = 0.5f;
    expected.chorusFrequency = 0.5f;
    expected.chorusMod = 0.5f;
    expected.chorusMix = 0.5f;
    expected.reverbSize = 0.6f;
    expected.reverbDamping = 1.0f;
    expected.reverbWidth = 0.7f;
    expected.reverbMix = 0.5f;

    RecordingDelegate delegate;
    engine.setDelegate(&delegate);
    // Run with a delegate attached to show that setDefaultParams sends no notifications, unlike
    // newInstrument.
    engine.setDefaultParams();

    EXPECT_EQ(bytesOf(engine.params), bytesOf(expected));
    // The texts and background are reset too, even though the layout was cleared and the
    // background was set just above.
    EXPECT_EQ(engine.instrumentName, "Untitled");
    EXPECT_EQ(engine.instrumentVendor, "Quendalis");
    EXPECT_TRUE(engine.backgroundImage.empty());
    EXPECT_EQ(engine.layoutXml, defaultPlayerLayout);
    EXPECT_EQ(delegate.parameterChanges, 0);
    EXPECT_EQ(delegate.activeGroupChanges, 0);
}

// A group created after the default one becomes current but starts inactive, with full key and
// velocity ranges and unit envelope scales.
TEST(Instrument, CreateGroupMakesItCurrentButNotActive)
{
    MInstrument engine;
    MGroup* group = engine.createGroup("Strings");
    ASSERT_EQ(engine.getNumGroups(), 2);
    EXPECT_EQ(engine.getGroup(1), group);
    EXPECT_EQ(engine.getCurrentGroup(), group);
    EXPECT_EQ(engine.getCurrentGroupIndex(), 1);
    EXPECT_FALSE(engine.isGroupActive(group));
    EXPECT_EQ(group->params.active, 0);
    EXPECT_EQ(activeGroupNames(engine), std::vector<std::string>{"Default Group"});

    const MGroupParams& p = group->params;
    EXPECT_EQ(p.switchController, 1);
    EXPECT_EQ(p.lowKey, 0);
    EXPECT_EQ(p.highKey, 127);
    EXPECT_EQ(p.lowVelocity, 0);
    EXPECT_EQ(p.highVelocity, 127);
    EXPECT_EQ(p.attackScale, 1.0f);
    EXPECT_EQ(p.decayScale, 1.0f);
    EXPECT_EQ(p.sustainScale, 1.0f);
    EXPECT_EQ(p.releaseScale, 1.0f);
    EXPECT_EQ(p.volume, 0.0f);
    EXPECT_EQ(group->lastPick, 0);
    EXPECT_EQ(group->stackIndex, 0);

    // An index past the end leaves no current group, and the index reads -1 instead of the
    // requested 5.
    engine.setCurrentGroupIndex(5);
    EXPECT_EQ(engine.getCurrentGroup(), nullptr);
    EXPECT_EQ(engine.getCurrentGroupIndex(), -1);
    engine.setCurrentGroupIndex(0);
    EXPECT_EQ(engine.getCurrentGroupIndex(), 0);
}

// newInstrument replaces both groups with a single active default group and fires each delegate
// counter exactly once.
TEST(Instrument, NewInstrumentNotifiesParameters)
{
    MInstrument engine;
    RecordingDelegate delegate;
    engine.setDelegate(&delegate);
    engine.createGroup("Extra");
    engine.newInstrument();
    EXPECT_EQ(engine.getNumGroups(), 1);
    EXPECT_EQ(engine.getCurrentGroupIndex(), 0);
    EXPECT_EQ(activeGroupNames(engine), std::vector<std::string>{"Default Group"});
    EXPECT_EQ(delegate.activeGroupChanges, 1);
    EXPECT_EQ(delegate.parameterChanges, 1);
}

// Operations on a fresh engine holding "Default Group" (active), "A" and "B" (inactive).
TEST(Instrument, ActivationNotifiesOnlyOnRealChanges)
{
    // Each case replays its steps on a fresh engine. It then checks the notification count, the
    // active list in order, and that every group's active flag agrees with isGroupActive.
    enum Op
    {
        activate,
        deactivate,
        deactivateAll
    };
    struct Step
    {
        Op op;
        const char* group; // nullptr: no group
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int notifications;
        std::vector<std::string> active;
    };
    // In "order kept on removal", the three steps are three real changes, so there are three
    // notifications, and B stays after Default Group. In "deactivate all is silent", only the
    // activation counts, so deactivateAllGroups adds none.
    const std::vector<Case> cases = {
        {"activate twice", {{activate, "A"}, {activate, "A"}}, 1, {"Default Group", "A"}},
        {"activate null", {{activate, nullptr}}, 0, {"Default Group"}},
        {"deactivate inactive", {{deactivate, "B"}}, 0, {"Default Group"}},
        {"deactivate null", {{deactivate, nullptr}}, 0, {"Default Group"}},
        {"order kept on removal",
         {{activate, "A"}, {activate, "B"}, {deactivate, "A"}},
         3,
         {"Default Group", "B"}},
        {"deactivate twice", {{deactivate, "Default Group"}, {deactivate, "Default Group"}}, 1, {}},
        {"deactivate all is silent", {{activate, "A"}, {deactivateAll, nullptr}}, 1, {}},
        {"reactivate after all",
         {{deactivateAll, nullptr}, {activate, "Default Group"}},
         1,
         {"Default Group"}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MInstrument engine;
        engine.createGroup("A");
        engine.createGroup("B");
        RecordingDelegate delegate;
        engine.setDelegate(&delegate);
        // A null name skips the loop and yields nullptr; this is how the null cases pass nullptr
        // to the engine.
        auto find = [&](const char* name) -> MGroup*
        {
            for (int i = 0; name != nullptr && i < engine.getNumGroups(); ++i)
                if (engine.getGroup(i)->name == name)
                    return engine.getGroup(i);
            return nullptr;
        };
        for (const Step& step : c.steps)
        {
            if (step.op == activate)
                engine.activateGroup(find(step.group));
            else if (step.op == deactivate)
                engine.deactivateGroup(find(step.group));
            else
                engine.deactivateAllGroups();
        }
        EXPECT_EQ(delegate.activeGroupChanges, c.notifications);
        EXPECT_EQ(activeGroupNames(engine), c.active);
        for (int i = 0; i < engine.getNumGroups(); ++i)
        {
            MGroup* group = engine.getGroup(i);
            EXPECT_EQ(group->params.active, engine.isGroupActive(group) ? 1 : 0) << group->name;
        }
    }
}

TEST(Instrument, AudioThreadChangesActiveGroupsWithoutAllocatingOrWaiting)
{
    MInstrument engine;
    MGroup* extra = engine.createGroup("Extra");
    RecordingDelegate delegate;
    engine.setDelegate(&delegate);

    bool changed = false;
    {
        // Counts heap allocations made in this scope; the held-lock path must make none.
        test_support::ScopedAllocationCounter allocations;
        // try_to_lock must succeed here because no other owner holds the lock yet.
        std::unique_lock<ActiveGroupList> lock(engine.activeGroups, std::try_to_lock);
        ASSERT_TRUE(lock.owns_lock());
        changed = engine.activateGroupWhileHeld(extra);
        // The call sits before the ||, so it runs even when changed is already true.
        changed = engine.deactivateGroupWhileHeld(engine.getGroup(0)) || changed;
        // Unlocked inside the counted scope, so an allocation made while unlocking would also show
        // up.
        lock.unlock();
        EXPECT_EQ(allocations.allocations(), 0);
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(delegate.activeGroupChanges, 0); // the audio-thread caller notifies after unlocking
    EXPECT_EQ(activeGroupNames(engine), std::vector<std::string>{"Extra"});

    // Held by another thread: the audio thread's try-lock fails instead of waiting.
    std::lock_guard<ActiveGroupList> held(engine.activeGroups);
    std::unique_lock<ActiveGroupList> attempt(engine.activeGroups, std::try_to_lock);
    EXPECT_FALSE(attempt.owns_lock());
}

TEST(Instrument, BuildVoicesFollowsTheInUseSettings)
{
    struct Case
    {
        std::int32_t streaming, sixteenBit, count, length;
    };
    // Covers each streaming and 16-bit pairing plus zero and negative counts; a negative count is
    // expected to build no voices, as the max with 0 below shows.
    const Case cases[] = {
        {1, 1, 4, 1024}, {1, 0, 3, 2048}, {0, 1, 5, 1024}, {0, 0, 1, 1024}, {1, 1, 0, 1024}, {0, 0, -3, 1024},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.streaming << " " << c.sixteenBit << " " << c.count);
        MInstrument engine;
        engine.params.streamingEnabled = c.streaming;
        engine.params.stream16Bit = c.sixteenBit;
        engine.params.voiceCount = c.count;
        engine.params.streamBufferLength = c.length;
        engine.params.requestedVoiceCount = 77; // taken over only by a load
        engine.buildVoices();

        // For count -3 this expects 0 voices, not a failure.
        ASSERT_EQ(engine.getNumVoices(), std::max(0, c.count));
        for (int i = 0; i < engine.getNumVoices(); ++i)
        {
            MVoice* voice = engine.getVoice(i);
            // Non-streaming voices fail this cast and get only the inactive check.
            auto* streaming = dynamic_cast<MDSVoice*>(voice);
            EXPECT_EQ(streaming != nullptr, c.streaming != 0);
            EXPECT_FALSE(voice->isActive());
            if (streaming == nullptr)
                continue;
            EXPECT_EQ(streaming->getHalfLength(), c.length);
            EXPECT_EQ(streaming->hasInt16Halves(), c.sixteenBit != 0);
            EXPECT_EQ(streaming->hasFloatHalves(), c.sixteenBit == 0);
            for (int half = 0; half < 2; ++half)
            {
                // Two values per frame whatever the sample's channel count, zero-filled.
                const std::size_t values = static_cast<std::size_t>(c.length) * 2;
                if (c.sixteenBit != 0)
                {
                    const std::int16_t* data = streaming->getInt16Half(half);
                    EXPECT_TRUE(std::all_of(data, data + values, [](std::int16_t v) { return v == 0; }));
                }
                else
                {
                    const float* data = streaming->getFloatHalf(half);
                    EXPECT_TRUE(std::all_of(data, data + values, [](float v) { return v == 0.0f; }));
                }
            }
        }
    }
}

// A change of 0.05 BPM leaves the tempo at 120, a change of 0.2 is taken, and beats per bar update
// even when the tempo stays the same.
TEST(Instrument, SetTempoIgnoresSmallChanges)
{
    MInstrument engine;
    engine.setTempo(120.05f, 4);
    EXPECT_EQ(engine.getTempo(), 120.0f);
    engine.setTempo(120.2f, 4);
    EXPECT_EQ(engine.getTempo(), 120.2f);
    engine.setTempo(120.2f, 3);
    EXPECT_EQ(engine.getBeatsPerBar(), 3);
}

TEST(Instrument, UpdateParamsSetsGainAndPanAndNotifies)
{
    struct Case
    {
        float volume, pan, gainTarget, left, right;
    };
    // The gain target is 10^(volume/20), so -6 dB gives 10^-0.3, about 0.501, while -130 dB gives
    // exactly 0. For a positive pan the left side is |1 - pan|, and for a negative pan the right
    // side is |1 + pan|; the other side stays at 1. So pan -0.25 gives right 0.75, and pan -3
    // gives right 2.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 1.0f},
        {-130.0f, -0.25f, 0.0f, 1.0f, 0.75f},
        {-6.0f, 0.5f, std::pow(10.0f, -0.3f), 0.5f, 1.0f},
        {0.0f, 2.0f, 1.0f, 1.0f, 1.0f}, // master pan is not clamped: |1 - 2| = 1
        {0.0f, -3.0f, 1.0f, 1.0f, 2.0f},
    };
    MInstrument engine;
    RecordingDelegate delegate;
    engine.setDelegate(&delegate);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        engine.params.volume = c.volume;
        engine.params.pan = c.pan;
        engine.updateParams();
        EXPECT_FLOAT_EQ(engine.getMasterGainTarget(), c.gainTarget);
        EXPECT_FLOAT_EQ(engine.getPanLeft(), c.left);
        EXPECT_FLOAT_EQ(engine.getPanRight(), c.right);
    }
    // Each updateParams call notifies once, so the count equals the five cases.
    EXPECT_EQ(delegate.parameterChanges, static_cast<int>(std::size(cases)));
    engine.params.volume = -119.0f;
    engine.updateParams();
    // -119 dB gives 10^-5.95, about 1.12e-6, so a level just above -120 is not cut to zero the way
    // -130 is.
    EXPECT_NEAR(engine.getMasterGainTarget(), 0.0000011f, 0.0000001f);
}

// The LFO takes its rate and shape at updateParams, and a sample-rate change works its increment out
// again at once: 3 Hz is 292,174 at 44.1 kHz and 268,435 at 48 kHz.
TEST(Instrument, LfoFollowsSettingsAndSampleRateAsDerivedValues)
{
    // The constructor already applies the default 3 Hz rate, so the increment is set before any
    // updateParams call.
    MInstrument engine;
    EXPECT_EQ(engine.getInstrumentLfo().getIncrement(), 292174u);
    engine.setSampleRate(48000.0f);
    EXPECT_EQ(engine.getInstrumentLfo().getSampleRate(), 48000.0f);
    EXPECT_EQ(engine.getInstrumentLfo().getIncrement(), 268435u);
    engine.setSampleRate(44100.0f);
    EXPECT_EQ(engine.getInstrumentLfo().getIncrement(), 292174u);

    // The LFO still reports 44100 afterwards, so a zero rate never reaches it.
    engine.setSampleRate(0.0f);
    EXPECT_EQ(engine.getInstrumentLfo().getSampleRate(), 44100.0f);
    engine.params.lfoRate = 6.0f;
    engine.updateParams();
    // Compared against a separate MLFO set to 6 Hz, so the test does not restate the increment
    // formula.
    MLFO reference;
    reference.setFrequency(6.0f);
    EXPECT_EQ(engine.getInstrumentLfo().getIncrement(), reference.getIncrement());
}

TEST(Instrument, EffectsTakeUpSettingsChangesWhenTheRenderAsksWithoutAllocating)
{
    MInstrument engine;
    // Takes up anything left pending from construction, so the checks below see only the changes
    // made here.
    engine.applyPendingEffectsParameters();

    // With the reverb off, a send above 0 turns it on and writes its four fields back.
    engine.params.reverbEnabled = 0;
    engine.params.reverbSend = 0.3f;
    engine.params.reverbMix = 0.1f;
    engine.params.reverbSize = 0.2f;
    engine.updateParams();
    EXPECT_EQ(engine.params.reverbMix, 0.1f) << "taken up by the render, not by the changing thread";

    {
        test_support::ScopedAllocationCounter counter;
        // Taking up the pending values on the render side must not allocate.
        engine.applyPendingEffectsParameters();
        EXPECT_EQ(counter.allocations(), 0);
    }
    // The mix takes the 0.3 send, while size, damping and width read back the defaults instead of
    // the 0.2 size set above.
    EXPECT_EQ(engine.params.reverbMix, 0.3f);
    EXPECT_EQ(engine.params.reverbSize, 0.6f);
    EXPECT_EQ(engine.params.reverbDamping, 1.0f);
    EXPECT_EQ(engine.params.reverbWidth, 0.7f);

    // Nothing pending: the block is left alone.
    engine.params.reverbMix = 0.9f;
    // With nothing pending, a further apply must not overwrite the 0.9 written directly.
    engine.applyPendingEffectsParameters();
    EXPECT_EQ(engine.params.reverbMix, 0.9f);
}
