#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MSoundFile.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"
#include "engine/ZRKDelegate.h"
#include "platform/EngineClock.h"
#include "tests/support/InstrumentFileWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <io.h>
#endif

#include <atomic>
#include <functional>
#include <thread>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace
{
using test_support::GroupRecord;
using test_support::InstrumentFile;
using test_support::SampleRecord;
using test_support::WavBuilder;
using test_support::ZoneRecord;

class RecordingDelegate : public ZRKDelegate
{
public:
    std::vector<float> progress;
    std::vector<std::string> progressGroups, progressSamples;
    int cancelAtCall = -1; // loadProgress answers false on this call (0-based)
    std::vector<std::string> asked;
    std::vector<std::string> answers; // one per question; missing ones answer nothing
    bool answerBufferWasZero = true;
    int activeGroupChanges = 0;

    bool loadProgress(float fraction, const std::string& groupName, const std::string& sampleName) override
    {
        progress.push_back(fraction);
        progressGroups.push_back(groupName);
        progressSamples.push_back(sampleName);
        return static_cast<int>(progress.size()) - 1 != cancelAtCall;
    }
    void activeGroupsChanged() override { ++activeGroupChanges; }
    void locateMissingSample(const std::string& recordedPath, char* answer) override
    {
        for (int i = 0; i < missingSampleAnswerSize; ++i)
            answerBufferWasZero = answerBufferWasZero && answer[i] == 0;
        const std::size_t index = asked.size();
        asked.push_back(recordedPath);
        if (index < answers.size())
            std::memcpy(answer, answers[index].c_str(), answers[index].size() + 1);
    }
    void parametersChanged() override {}
};

// A zone record whose positions lie inside a sample of `frames` frames, so that loading keeps it.
ZoneRecord recordInside(std::uint64_t frames, int tag)
{
    ZoneRecord r;
    r.rootKey = 40 + tag;
    r.lowKey = tag;
    r.highKey = 100 + tag;
    r.highVelocity = 120;
    r.lowVelocity = tag;
    r.loopMode = tag % 3;
    r.start = 1;
    r.end = frames - 2;
    r.loopStart = 2;
    r.loopEnd = frames - 3;
    r.volume = -1.5f * static_cast<float>(tag);
    r.pan = 0.125f;
    r.attack = 3.0f;
    r.decay = 4.0f;
    r.sustain = -6.0f;
    r.release = 50.0f + static_cast<float>(tag);
    r.tune = 7.0f;
    r.exclusiveGroup = tag;
    r.reserved[10] = static_cast<std::uint8_t>(tag);
    return r;
}

std::vector<float> ramp(int frames, float scale)
{
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        values.push_back(scale * static_cast<float>(i) / 64.0f);
    return values;
}

// Byte-for-byte equality of two records.
bool sameBytes(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

#if defined(_WIN32)
// The C runtime's descriptors in use: every file the engine opens has one.
int openDescriptors()
{
    int count = 0;
    for (int descriptor = 0; descriptor < 2048; ++descriptor)
        if (::_get_osfhandle(descriptor) != -1)
            ++count;
    return count;
}
#else
int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
#endif

#if !defined(_WIN32)
// Bytes of address space the process has mapped.
std::size_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
#endif

class InstrumentLoadTest : public testing::Test
{
protected:
    test_support::TempFolder folder{"load-test"};
    MInstrument engine;
    RecordingDelegate delegate;

    InstrumentLoadTest() { engine.setDelegate(&delegate); }
    ~InstrumentLoadTest() override { engine.setDelegate(nullptr); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    bool load(const InstrumentFile& file, const std::string& name = "i.zrk")
    {
        file.writeTo(folder / name);
        return engine.loadInstrument(path(name));
    }
    bool load(const test_support::WrittenInstrument& written, const std::string& name = "i.zrk")
    {
        written.writeTo(folder / name);
        return engine.loadInstrument(path(name));
    }

    void writeWav(const std::string& name, int frames)
    {
        std::vector<std::int32_t> values;
        values.reserve(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            values.push_back(i * 10);
        WavBuilder().samples(values).writeTo(folder / name);
    }

    // Two groups of four zones with distinct records, embedded or as WAV files beside the instrument.
    InstrumentFile twoByFour(bool embedded)
    {
        InstrumentFile file;
        file.embeddedSamples = embedded ? 1 : 0;
        file.instrumentName = "Grand";
        file.instrumentVendor = "Maker";
        file.infoText = "info";
        file.backgroundImage = {1, 2, 3, 0, 5};
        file.layoutXml = "<player/>";
        file.extraStrings = {"one", "", "three"};
        file.params.volume = -3.0f;
        file.params.themeColour = 0xFF102030;
        for (int g = 0; g < 2; ++g)
        {
            auto& group = file.addGroup("group " + std::to_string(g));
            group.record.volume = -2.0f;
            group.record.active = g == 0 ? 1 : 0;
            group.record.reserved[3] = 9;
            for (int z = 0; z < 4; ++z)
            {
                const std::string name = "s" + std::to_string(g) + std::to_string(z) + ".wav";
                auto& zone = embedded ? group.addZone(name, SampleRecord::mono(ramp(20 + z, 1.0f)))
                                      : group.addZone(name);
                if (!embedded)
                    writeWav(name, 20 + z);
                zone.record = recordInside(20 + static_cast<std::uint64_t>(z), g * 4 + z);
            }
        }
        return file;
    }
};

TEST_F(InstrumentLoadTest, TwoGroupsOfFourZonesRoundTrip)
{
    for (const bool embedded : {false, true})
    {
        SCOPED_TRACE(embedded ? "embedded" : "external");
        delegate = RecordingDelegate{};
        const InstrumentFile file = twoByFour(embedded);
        ASSERT_TRUE(load(file));

        EXPECT_EQ(engine.instrumentName, "Grand");
        EXPECT_EQ(engine.instrumentVendor, "Maker");
        EXPECT_EQ(engine.infoText, "info");
        EXPECT_EQ(engine.backgroundImage, (std::vector<std::uint8_t>{1, 2, 3, 0, 5}));
        EXPECT_EQ(engine.layoutXml, "<player/>");
        ASSERT_EQ(engine.extraStrings.size(), 3u);
        EXPECT_EQ(engine.extraStrings[0], "one");
        EXPECT_EQ(engine.extraStrings[1], "");
        EXPECT_EQ(engine.extraStrings[2], "three");
        EXPECT_TRUE(sameBytes(&engine.params, &file.params, sizeof file.params));

        ASSERT_EQ(engine.getNumGroups(), 2);
        for (int g = 0; g < 2; ++g)
        {
            const MGroup* group = engine.getGroup(g);
            EXPECT_EQ(group->name, file.groups[g].name);
            EXPECT_TRUE(sameBytes(&group->params, &file.groups[g].record, sizeof(GroupRecord)));
            ASSERT_EQ(group->getNumZones(), 4);
            for (int z = 0; z < 4; ++z)
            {
                const MZone* zone = group->getZone(z);
                EXPECT_TRUE(zone->isLoaded());
                EXPECT_EQ(zone->getNumFrames(), 20u + z);
                EXPECT_TRUE(sameBytes(&zone->params, &file.groups[g].zones[z].record, sizeof(ZoneRecord)))
                    << "group " << g << " zone " << z;
            }
        }
        EXPECT_EQ(engine.getCurrentGroupIndex(), 0);
        EXPECT_EQ(engine.getActiveGroups(), (std::vector<MGroup*>{engine.getGroup(0)}));
        EXPECT_EQ(delegate.progress,
                  (std::vector<float>{0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}));
        EXPECT_EQ(delegate.progressGroups.back(), "group 1");
        EXPECT_EQ(delegate.progressSamples.back(), "s13.wav");
        EXPECT_TRUE(delegate.asked.empty());
    }
}

// The magic must match in all four bytes; the loader wants version 200 or above, the head reader
// takes any version.
TEST_F(InstrumentLoadTest, MagicAndVersionForBothEntryPoints)
{
    struct Case
    {
        std::string magic;
        std::int32_t version;
        bool loads;
        bool headerReads;
    };
    const Case cases[] = {
        {"ZRK ", 200, true, true},   {"ZRK ", 201, true, true},        {"ZRK ", 199, false, true},
        {"ZRK ", -1, false, true},   {"ZRK ", INT32_MIN, false, true}, {"ZRKX", 200, false, false},
        {"zRK ", 200, false, false}, {"ZRK", 200, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.magic + " " + std::to_string(c.version));
        InstrumentFile file;
        file.magic = c.magic;
        file.version = c.version;
        file.instrumentName = "Named";
        file.params.themeColour = 0xFFABCDEF;
        file.addGroup("g").addZone("a", SampleRecord::mono({0.1f, 0.2f, 0.3f}));
        EXPECT_EQ(load(file), c.loads);
        // A rejected file leaves the engine cleared; its block and name stay those of before.
        EXPECT_EQ(engine.getNumGroups(), c.loads ? 1 : 0);

        std::string text = "unchanged";
        EXPECT_EQ(MInstrument::readInstrumentHeader(path("i.zrk"), text, false),
                  c.headerReads ? 0xFFABCDEF : 0u);
        EXPECT_EQ(text, c.headerReads ? "Named" : "unchanged");
    }
}

TEST_F(InstrumentLoadTest, FileThatDoesNotOpenLeavesTheEngineUntouched)
{
    ASSERT_TRUE(load(twoByFour(true)));
    for (const std::string& missing : {path("absent.zrk"), folder.path().string(), std::string()})
    {
        EXPECT_FALSE(engine.loadInstrument(missing));
        EXPECT_EQ(engine.getNumGroups(), 2);
        EXPECT_EQ(engine.getGroup(1)->getNumZones(), 4);
        std::string text = "kept";
        EXPECT_EQ(MInstrument::readInstrumentHeader(missing, text, true), 0u);
        EXPECT_EQ(text, "kept");
    }
}

// A load resets the MIDI controllers before it tests the file: a rejected file resets them too,
// one that does not open leaves them alone.
TEST_F(InstrumentLoadTest, LoadsResetTheControllersOnceTheFileOpens)
{
    std::vector<float> left(64), right(64);
    float* outputs[] = {left.data(), right.data()};
    auto pedalAfter = [&](const std::function<void()>& step)
    {
        engine.queueMidiMessage(0xB0, 64, 127, 0);
        engine.render(outputs, 2, 64);
        EXPECT_TRUE(engine.isSustainPedalDown());
        step();
        engine.render(outputs, 2, 64);
        return engine.isSustainPedalDown();
    };

    EXPECT_TRUE(pedalAfter([&] { EXPECT_FALSE(engine.loadInstrument(path("absent.zrk"))); }));
    InstrumentFile rejected;
    rejected.magic = "ZRKX";
    EXPECT_FALSE(pedalAfter([&] { EXPECT_FALSE(load(rejected)); }));
    EXPECT_FALSE(pedalAfter([&] { EXPECT_TRUE(load(twoByFour(true))); }));
    EXPECT_EQ(engine.getControllerValue(1), 0);
}

// A string field ends at its zero byte or after 1024 bytes; the end of the file ends it too.
TEST_F(InstrumentLoadTest, StringFieldLimits)
{
    struct Case
    {
        std::string name;
        std::string expected;
    };
    const std::string full(1024, 'x');
    const Case cases[] = {
        {"", ""},
        {std::string(1023, 'a'), std::string(1023, 'a')},
        {full, full},
        {full + "yz", full}, // the writer cuts it to 1024 bytes without a zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.size());
        InstrumentFile file;
        file.instrumentName = c.name;
        file.instrumentVendor = "after";
        const auto written = file.write();
        EXPECT_EQ(written.field("instrumentName").size, std::min<std::size_t>(c.name.size() + 1, 1024));
        ASSERT_TRUE(load(written));
        EXPECT_EQ(engine.instrumentName, c.expected);
        EXPECT_EQ(engine.instrumentVendor, "after");
        std::string vendor;
        MInstrument::readInstrumentHeader(path("i.zrk"), vendor, true);
        EXPECT_EQ(vendor, "after");
    }

    // Cut inside the name: the name is what is there, the rest is empty and there are no groups.
    InstrumentFile file = twoByFour(true);
    file.instrumentName = "abcdef";
    auto written = file.write();
    written.truncateAt("instrumentName", 3);
    const MInstrumentParams before = engine.params;
    EXPECT_TRUE(load(written));
    EXPECT_EQ(engine.instrumentName, "abc");
    EXPECT_EQ(engine.instrumentVendor, "");
    EXPECT_EQ(engine.layoutXml, "");
    EXPECT_EQ(engine.getNumGroups(), 0);
    EXPECT_EQ(engine.getCurrentGroup(), nullptr);
    EXPECT_TRUE(sameBytes(&engine.params, &before, sizeof before)); // the block keeps its values
    std::string text;
    EXPECT_EQ(MInstrument::readInstrumentHeader(path("i.zrk"), text, false), 0u);
    EXPECT_EQ(text, "abc");
}

// Zones that repeat a non-empty sample name share the first one's record; empty names never share.
TEST_F(InstrumentLoadTest, EmbeddedRecordsSharedByName)
{
    InstrumentFile file;
    file.params.requestedStreamingEnabled = 0;
    auto& group = file.addGroup("g");
    group.addZone("a", SampleRecord::mono({0.5f, 0.25f, 0.125f}));
    group.addZone("a");
    group.addZone("a");
    group.addZone("", SampleRecord::mono({-0.5f, -0.25f}));
    group.addZone("", SampleRecord::mono({0.75f, 0.0f, 0.0f, 0.0f}));
    const auto written = file.write();
    EXPECT_EQ(written.fields.count("groups[0].zones[0].sampleRecord"), 1u);
    EXPECT_EQ(written.fields.count("groups[0].zones[1].sampleRecord"), 0u);
    EXPECT_EQ(written.fields.count("groups[0].zones[2].sampleRecord"), 0u);
    EXPECT_EQ(written.fields.count("groups[0].zones[4].sampleRecord"), 1u);
    ASSERT_TRUE(load(written));

    const MGroup* loaded = engine.getGroup(0);
    ASSERT_EQ(loaded->getNumZones(), 5);
    const std::uint64_t frames[] = {3, 3, 3, 2, 4};
    const float firstValues[] = {0.5f, 0.5f, 0.5f, -0.5f, 0.75f};
    for (int z = 0; z < 5; ++z)
    {
        float left = 0, right = 0;
        loaded->getZone(z)->getFrame(0, left, right);
        EXPECT_EQ(loaded->getZone(z)->getNumFrames(), frames[z]);
        EXPECT_EQ(left, firstValues[z]) << z;
    }
}

// Records are stepped over by the width the instrument requests; their own format does not count.
TEST_F(InstrumentLoadTest, RecordSizeFollowsTheRequestedWidth)
{
    for (const std::int32_t requested16 : {1, 0})
    {
        InstrumentFile file;
        file.params.requestedStream16Bit = requested16;
        file.params.requestedStreamingEnabled = 0;
        auto& group = file.addGroup("g");
        group.addZone("big", SampleRecord::stereo(std::vector<float>(2000, 0.25f)));
        group.addZone("next", SampleRecord::mono({0.5f, 0.5f}));
        const auto written = file.write();
        EXPECT_EQ(written.field("groups[0].zones[0].sampleRecord").size,
                  requested16 ? 24u + 4000 : 24u + 8000);
        ASSERT_TRUE(load(written));
        ASSERT_EQ(engine.getGroup(0)->getNumZones(), 2);
        float left = 0, right = 0;
        engine.getGroup(0)->getZone(1)->getFrame(1, left, right);
        EXPECT_EQ(left, 0.5f);
    }
}

// Four missing samples with answers that fail: three questions, the fourth is skipped. A good answer
// loads the zone from the new path and is not counted; every zone record is consumed.
TEST_F(InstrumentLoadTest, RelocationAsksAtMostThreeFailedTimes)
{
    writeWav("found.wav", 30);
    InstrumentFile file;
    file.embeddedSamples = 0;
    auto& group = file.addGroup("g");
    const char* names[] = {"m1.wav", "m2.wav", "m3.wav", "m4.wav", "m5.wav", "m6.wav"};
    for (int i = 0; i < 6; ++i)
        group.addZone(names[i]).record = recordInside(30, i);
    writeWav("present.wav", 30);
    group.addZone("present.wav").record = recordInside(30, 7);

    delegate.answers = {"", path("found.wav"), path("nowhere.wav"), "", "unused"};
    ASSERT_TRUE(load(file));
    EXPECT_TRUE(delegate.answerBufferWasZero);
    // m1 empty answer (1), m2 found (not counted), m3 bad path (2), m4 empty (3), m5 and m6 skipped.
    EXPECT_EQ(delegate.asked,
              (std::vector<std::string>{path("m1.wav"), path("m2.wav"), path("m3.wav"), path("m4.wav")}));
    const MGroup* loaded = engine.getGroup(0);
    ASSERT_EQ(loaded->getNumZones(), 2);
    EXPECT_EQ(loaded->getZone(0)->getSoundFile()->getPath(), path("found.wav"));
    EXPECT_EQ(loaded->getZone(0)->params.rootKey, recordInside(30, 1).rootKey);
    EXPECT_EQ(loaded->getZone(1)->params.rootKey, recordInside(30, 7).rootKey);
    EXPECT_EQ(delegate.progress.size(), 7u);
}

TEST_F(InstrumentLoadTest, ActiveGroupTable)
{
    struct Case
    {
        std::vector<std::int32_t> recordActive;
        std::vector<int> expectedActive;        // group indexes in activation order
        std::vector<std::int32_t> storedActive; // the groups' fields afterwards
    };
    const Case cases[] = {
        {{0, 0, 0}, {0}, {1, 0, 0}},  {{0, 1, 1}, {1, 2}, {0, 1, 1}}, {{2, 0, 0}, {0}, {1, 0, 0}},
        {{2, 1, -1}, {1}, {0, 1, 0}}, {{1, 2, 1}, {0, 2}, {1, 0, 1}},
    };
    for (const Case& c : cases)
    {
        InstrumentFile file;
        for (std::size_t g = 0; g < c.recordActive.size(); ++g)
            file.addGroup(std::string("g") + std::to_string(g)).record.active = c.recordActive[g];
        ASSERT_TRUE(load(file));
        std::vector<MGroup*> expected;
        for (int index : c.expectedActive)
            expected.push_back(engine.getGroup(index));
        EXPECT_EQ(engine.getActiveGroups(), expected);
        for (std::size_t g = 0; g < c.storedActive.size(); ++g)
            EXPECT_EQ(engine.getGroup(static_cast<int>(g))->params.active, c.storedActive[g]) << g;
    }

    InstrumentFile empty;
    ASSERT_TRUE(load(empty));
    EXPECT_TRUE(engine.getActiveGroups().empty());
    EXPECT_EQ(engine.getCurrentGroup(), nullptr);
}

// Voice count and block length from the file are clamped before the pool is built.
TEST_F(InstrumentLoadTest, RequestedSettingsAreClamped)
{
    struct Case
    {
        std::int32_t voices, block, expectedVoices, expectedBlock;
    };
    const Case cases[] = {
        {0, 0, 1, 1024}, {-5, 1, 1, 1024}, {1000, 100000000, 256, 1920000}, {12, 5000, 12, 5000}};
    for (const Case& c : cases)
    {
        InstrumentFile file;
        file.params.requestedVoiceCount = c.voices;
        file.params.requestedStreamBufferLength = c.block;
        file.params.requestedStreamingEnabled = 0;
        file.params.requestedStream16Bit = 0;
        ASSERT_TRUE(load(file));
        EXPECT_EQ(engine.params.voiceCount, c.expectedVoices);
        EXPECT_EQ(engine.params.streamBufferLength, c.expectedBlock);
        EXPECT_EQ(engine.params.requestedVoiceCount, c.voices);
        EXPECT_EQ(engine.params.streamingEnabled, 0);
        EXPECT_EQ(engine.params.stream16Bit, 0);
        EXPECT_EQ(engine.getNumVoices(), c.expectedVoices);
    }
}

// Floats that are not finite take the field's default: in the block, group and zone records.
TEST_F(InstrumentLoadTest, NonFiniteFloatsTakeTheirDefaults)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    InstrumentFile file;
    file.params.lfoRate = nan;
    file.params.volume = -inf;
    file.params.reverbDamping = inf;
    auto& group = file.addGroup("g");
    group.record.attackScale = nan;
    group.record.volume = inf;
    group.addZone("a", SampleRecord::mono({0.1f, 0.2f, 0.3f})).record.release = nan;
    group.zones[0].record.pan = -inf;
    ASSERT_TRUE(load(file));
    EXPECT_EQ(engine.params.lfoRate, 3.0f);
    EXPECT_EQ(engine.params.volume, 0.0f);
    EXPECT_EQ(engine.params.reverbDamping, 1.0f);
    EXPECT_EQ(engine.getGroup(0)->params.attackScale, 1.0f);
    EXPECT_EQ(engine.getGroup(0)->params.volume, 0.0f);
    const MZone* zone = engine.getGroup(0)->getZone(0);
    EXPECT_EQ(zone->params.release, 100.0f);
    EXPECT_EQ(zone->params.pan, 0.0f);
    EXPECT_TRUE(std::isfinite(zone->releaseCoef));
    EXPECT_TRUE(std::isfinite(zone->volumeGain));
}

// The settings a host parameter offers enter from a file limited to the parameter's range: effect
// amounts outside it would make the effects' state grow without bound (a delay feedback above 1, a
// reverb room above about 1.07, a damping of 2.5).
TEST_F(InstrumentLoadTest, SettingsFromTheFileKeepToTheirHostRanges)
{
    using P = MInstrumentParams;
    const struct
    {
        float P::*field;
        float inFile;
        float loaded;
    } cases[] = {
        {&P::delayFeedback, 5.0f, 1.0f},   {&P::reverbSize, 2.0f, 1.0f},      {&P::reverbDamping, 2.5f, 1.0f},
        {&P::delayTime, 30.0f, 8.0f},      {&P::distortionGain, -3.0f, 0.0f}, {&P::chorusMix, 10.0f, 1.0f},
        {&P::volume, 40.0f, 6.0f},         {&P::pan, -7.0f, -1.0f},           {&P::lfoRate, 0.0f, 0.001f},
        {&P::glideTime, 5000.0f, 1000.0f}, {&P::delayMix, 0.25f, 0.25f},      {&P::reverbSend, 0.3f, 0.3f},
    };
    InstrumentFile file;
    for (const auto& c : cases)
        file.params.*c.field = c.inFile;
    ASSERT_TRUE(load(file));
    for (const auto& c : cases)
        EXPECT_EQ(engine.params.*c.field, c.loaded) << "in the file: " << c.inFile;
}

// Counts and lengths far beyond the file stop at its end; such files load quickly and cheaply.
TEST_F(InstrumentLoadTest, OversizedCountsStopAtTheEndOfTheFile)
{
    struct Case
    {
        const char* field;
        std::uint64_t value;
    };
    const Case cases[] = {
        {"backgroundImageLength", 0x7FFFFFFF},
        {"extraStringCount", 0x7FFFFFFF},
        {"groupCount", 0x7FFFFFFF},
        {"groups[1].zoneCount", 0x7FFFFFFF},
        {"groups[0].zones[0].sampleRecord.header", 0}, // numFrames huge below
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        auto written = twoByFour(true).write();
        if (std::string(c.field).find("header") != std::string::npos)
            written.overwriteLittle(c.field, 0x7FFFFFFFFFFFFFFFull, 8, 16);
        else
            written.overwriteLittle(c.field, c.value, 4);
        EXPECT_TRUE(load(written));
        EXPECT_LE(engine.getNumGroups(), 2);
        EXPECT_LE(engine.extraStrings.size(), written.bytes.size());
        EXPECT_LE(engine.backgroundImage.size(), written.bytes.size());
    }
}

// Memory for a file's extra strings stays a small multiple of the file, and an instrument that does
// not fit in memory fails to load instead of ending the program. Each case loads a file whose extra
// string count is huge and whose remaining bytes are zeros (one empty string each), in a child process
// whose address space may grow only by a fixed amount.
TEST_F(InstrumentLoadTest, ExtraStringsCostLittleMoreThanTheirBytes)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the address-space limit is a POSIX one";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr std::size_t headroom = std::size_t{96} << 20;
    const struct
    {
        const char* what;
        std::size_t zeroBytes;
        int expectedExit; // 0 loaded, 1 failed cleanly
    } cases[] = {
        {"4 MiB of empty strings fit in 96 MiB", std::size_t{4} << 20, 0},
        {"48 MiB of empty strings do not", std::size_t{48} << 20, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        InstrumentFile file;
        file.extraStringCount = std::numeric_limits<std::int32_t>::max();
        auto written = file.write();
        written.bytes.resize(written.bytes.size() + c.zeroBytes, 0);
        written.writeTo(folder / "strings.zrk");
        EXPECT_EXIT(
            {
                rlimit limit{};
                ::getrlimit(RLIMIT_AS, &limit);
                limit.rlim_cur = addressSpaceInUse() + headroom;
                ::setrlimit(RLIMIT_AS, &limit);
                std::_Exit(engine.loadInstrument(path("strings.zrk")) ? 0 : 1);
            },
            testing::ExitedWithCode(c.expectedExit), "");
    }
#endif
}

// Host parameters write single fields of the settings block (relaxed atomic stores, then
// updateParams) on their own thread while a load copies the file's block over it: the load reads and
// writes the block field by field in the same way (checked under the thread sanitizer).
TEST_F(InstrumentLoadTest, ParametersSetDuringLoadsShareTheBlockSafely)
{
    const InstrumentFile file = twoByFour(true);
    file.writeTo(folder / "i.zrk");
    std::atomic<bool> loading{true};
    std::thread host(
        [&]
        {
            for (int i = 0; loading.load(std::memory_order_relaxed); ++i)
            {
                relaxedStore(engine.params.volume, -static_cast<float>(i % 60));
                relaxedStore(engine.params.delayMix, static_cast<float>(i % 100) / 100.0f);
                engine.updateParams();
            }
        });
    for (int load = 0; load < 20; ++load)
        EXPECT_TRUE(engine.loadInstrument(path("i.zrk")));
    loading = false;
    host.join();
    EXPECT_EQ(engine.getNumGroups(), 2);
}

// The engine keeps an embedded instrument's file open for its zones and closes it after the next
// clear; a cancelled load, embedded or not, clears what it read (before the file closes).
TEST_F(InstrumentLoadTest, EmbeddedFileLivesUntilTheNextClear)
{
    const int before = openDescriptors();
    ASSERT_TRUE(load(twoByFour(true)));
    EXPECT_EQ(openDescriptors(), before + 1);
    // The streaming zones still read their records through it.
    MZone* zone = engine.getGroup(1)->getZone(3);
    std::vector<std::int16_t> block(static_cast<std::size_t>(zone->getStreamBufferLength()));
    zone->streamRead(0, block.data());
    EXPECT_EQ(block[5], static_cast<std::int16_t>(5.0f / 64.0f * 32768.0f));
    engine.clear();
    EXPECT_EQ(openDescriptors(), before);

    ASSERT_TRUE(load(twoByFour(false)));
    EXPECT_EQ(openDescriptors(), before);

    delegate = RecordingDelegate{};
    delegate.cancelAtCall = 5;
    EXPECT_FALSE(load(twoByFour(true)));
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(engine.getNumGroups(), 0);

    delegate = RecordingDelegate{};
    delegate.cancelAtCall = 5;
    EXPECT_FALSE(load(twoByFour(false)));
    EXPECT_EQ(engine.getNumGroups(), 0);
    EXPECT_TRUE(engine.getActiveGroups().empty());
}

// With streaming on and more than 1000 files open, files of zones idle for over a second close, in
// order, until the excess is gone.
TEST_F(InstrumentLoadTest, IdleSoundFilesCloseBeyondTheLimit)
{
    static double now = 0.0;
    platform::setEngineClockForTesting([] { return now; });
    InstrumentFile file = twoByFour(false);
    file.params.requestedStreamingEnabled = 1;
    now = 10000.0;
    ASSERT_TRUE(load(file));
    std::vector<MSoundFile*> sounds;
    for (int g = 0; g < 2; ++g)
        for (int z = 0; z < 4; ++z)
        {
            sounds.push_back(engine.getGroup(g)->getZone(z)->getSoundFile());
            sounds.back()->reopen();
        }
    now = 10500.0; // nothing idle yet
    const std::int32_t fake = 1000 - openSoundFileCount.load() + 3;
    openSoundFileCount += fake;
    engine.closeIdleSoundFiles();
    EXPECT_TRUE(sounds[0]->isOpen());
    now = 12000.0;
    engine.closeIdleSoundFiles();
    openSoundFileCount -= fake;
    std::vector<bool> open;
    open.reserve(sounds.size());
    for (MSoundFile* sound : sounds)
        open.push_back(sound->isOpen());
    EXPECT_EQ(open, (std::vector<bool>{false, false, false, true, true, true, true, true}));

    engine.params.streamingEnabled = 0;
    openSoundFileCount += 2000;
    engine.closeIdleSoundFiles();
    openSoundFileCount -= 2000;
    EXPECT_TRUE(sounds[3]->isOpen());
    platform::setEngineClockForTesting(nullptr);
}

// A valid file cut at every k-th byte loads or fails without harm.
TEST_F(InstrumentLoadTest, TruncatedFilesLoadOrFailCleanly)
{
    for (const bool embedded : {true, false})
    {
        const auto whole = twoByFour(embedded).write();
        for (std::size_t size = 0; size < whole.bytes.size(); size += 97)
        {
            test_support::Bytes cut(whole.bytes.begin(),
                                    whole.bytes.begin() + static_cast<std::ptrdiff_t>(size));
            test_support::writeFile(folder / "cut.zrk", cut);
            const bool loaded = engine.loadInstrument(path("cut.zrk"));
            EXPECT_EQ(loaded, size >= 8) << size;
            EXPECT_LE(engine.getNumGroups(), 2);
        }
    }
}

} // namespace
