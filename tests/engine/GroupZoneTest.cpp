/*
 * Exercises a group's zone handling: how added zones fill the note-by-velocity map, how stacking
 * and picking walk one cell of that map, how zone and group records become envelope coefficients,
 * gains and pan, and how deleting zones empties the map. The fixture owns an instrument and adds
 * zones to the group at index 0, then checks cells against a full rebuild or a brute-force range
 * test. The picking tests seed the platform generator and replay the same draws with an
 * independent copy of its sequence, so each expected zone is derived rather than stored.
 */
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "platform/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Key and velocity bounds, inclusive at both ends; low above high and values outside 0..127 are
// allowed so tests can feed empty and out-of-map ranges.
struct Range
{
    int lowKey, highKey, lowVelocity, highVelocity;
};

class GroupTest : public testing::Test
{
protected:
    MInstrument engine;
    // Members initialise in declaration order, so this must stay below engine; above it, getGroup
    // would run on an unconstructed instrument.
    MGroup* group = engine.getGroup(0);

    // Builds a zone bound to the engine, copies the range and hands ownership to the group; a
    // refused zone only records a test failure, and the pointer is returned either way.
    MZone* addZone(Range r)
    {
        auto zone = std::make_unique<MZone>(engine);
        zone->params.lowKey = r.lowKey;
        zone->params.highKey = r.highKey;
        zone->params.lowVelocity = r.lowVelocity;
        zone->params.highVelocity = r.highVelocity;
        // The raw pointer is taken before the move, since the unique_ptr cannot be relied on once
        // ownership passes to the group.
        MZone* added = zone.get();
        EXPECT_TRUE(group->addZone(std::move(zone)));
        return added;
    }

    // The map as a full rebuild makes it, for comparison with the incremental one.
    std::vector<std::vector<MZone*>> mapCells() const
    {
        // 128 × 128 = 16384 cells in note-major order, so two results compare equal only if every
        // cell lists the same zones in the same order.
        std::vector<std::vector<MZone*>> cells;
        for (int note = 0; note < 128; ++note)
            for (int velocity = 0; velocity < 128; ++velocity)
                cells.push_back(group->getZonesAt(note, velocity));
        return cells;
    }
};

// The module generator's sequence, stated independently: s = s * 214013 + 2531011, out = bits 16..30.
std::vector<int> randomSequence(std::uint32_t seed, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32, as the generator's state does; from seed 0 the
        // state becomes 2531011, and 2531011 >> 16 gives 38.
        seed = seed * 214013u + 2531011u;
        // The 15-bit mask keeps every output in 0..32767.
        values.push_back(static_cast<int>((seed >> 16) & 0x7FFF));
    }
    return values;
}
} // namespace

TEST_F(GroupTest, MapListsOverlappingZonesInListOrder)
{
    MZone* wide = addZone({0, 127, 0, 127});
    MZone* middle = addZone({60, 72, 0, 63});
    MZone* soft = addZone({64, 64, 0, 10});
    MZone* invalid = addZone({70, 60, 0, 127});     // low above high: in no cell
    MZone* outside = addZone({-20, 200, 120, 300}); // clamped to the map

    // Cell (64, 5) lies in wide, in middle (60..72, 0..63) and in soft (64, 0..10); outside starts
    // at velocity 120 and invalid has its low key above its high key, so neither appears.
    EXPECT_EQ(group->getZonesAt(64, 5), (std::vector<MZone*>{wide, middle, soft, outside}.size() == 4
                                             ? std::vector<MZone*>{wide, middle, soft}
                                             : std::vector<MZone*>{}));
    // Velocity 11 is above soft's limit of 10.
    EXPECT_EQ(group->getZonesAt(64, 11), (std::vector<MZone*>{wide, middle}));
    // Note 73 is above middle's highest key, 72.
    EXPECT_EQ(group->getZonesAt(73, 0), (std::vector<MZone*>{wide}));
    // Outside, clamped to keys 0..127 and velocities 120..127, covers this corner cell.
    EXPECT_EQ(group->getZonesAt(0, 127), (std::vector<MZone*>{wide, outside}));
    // Queries outside the map return an empty list instead of indexing beyond it.
    EXPECT_EQ(group->getZonesAt(128, 0).size(), 0u);
    EXPECT_EQ(group->getZonesAt(0, -1).size(), 0u);
    (void)invalid;

    // The incremental map equals a full rebuild.
    const auto incremental = mapCells();
    group->rebuildZoneMap();
    EXPECT_EQ(mapCells(), incremental);

    // Ranges changed afterwards count only after a rebuild.
    soft->params.highVelocity = 20;
    group->rebuildZoneMap();
    // Velocity 15 now lies inside soft's widened range 0..20.
    EXPECT_EQ(group->getZonesAt(64, 15), (std::vector<MZone*>{wide, middle, soft}));

    EXPECT_FALSE(group->addZone(nullptr));
    // Zones that occupy no cell, like invalid, still count in the zone list.
    EXPECT_EQ(group->getNumZones(), 5);
    EXPECT_EQ(group->getZone(2), soft);
    EXPECT_EQ(group->getZone(5), nullptr);
    EXPECT_EQ(soft->getGroup(), group);
}

// Many overlapping zones entered one by one give exactly the map of a full rebuild, every cell in
// zone-list order.
TEST_F(GroupTest, IncrementalMapEqualsAFullRebuild)
{
    // A fixed seed keeps the 40 ranges repeatable; values from -10 to 137 overshoot the map on
    // both sides and often put low above high.
    std::mt19937 generator(20261212);
    std::uniform_int_distribution<int> value(-10, 137);
    std::vector<MZone*> added;
    for (int i = 0; i < 40; ++i)
        added.push_back(addZone({value(generator), value(generator), value(generator), value(generator)}));

    const auto incremental = mapCells();
    group->rebuildZoneMap();
    EXPECT_EQ(mapCells(), incremental);

    // Every 7th note and every 5th velocity is checked against a brute-force scan of the ranges.
    for (int note = 0; note < 128; note += 7)
        for (int velocity = 0; velocity < 128; velocity += 5)
        {
            std::vector<MZone*> expected;
            // Scanning in insertion order gives the order the map must keep within a cell.
            for (MZone* zone : added)
                if (note >= zone->params.lowKey && note <= zone->params.highKey &&
                    velocity >= zone->params.lowVelocity && velocity <= zone->params.highVelocity)
                    expected.push_back(zone);
            EXPECT_EQ(group->getZonesAt(note, velocity), expected) << note << " " << velocity;
        }
}

TEST_F(GroupTest, StackWalksTheCellAndRestarts)
{
    MZone* a = addZone({0, 127, 0, 127});
    MZone* b = addZone({60, 60, 0, 127});
    // Raising the group's lowest key to 10 puts note 5 outside the group.
    group->params.lowKey = 10;

    EXPECT_EQ(group->nextStackZone(60, 100), a);
    EXPECT_EQ(group->nextStackZone(60, 100), b);
    EXPECT_EQ(group->nextStackZone(60, 100), nullptr);
    EXPECT_EQ(group->stackIndex, 0);
    EXPECT_EQ(group->nextStackZone(60, 100), a);
    // The cursor is 1 after returning a, and cell (61, 100) holds only a, so the walk ends here.
    EXPECT_EQ(group->nextStackZone(61, 100), nullptr); // cell of one zone, cursor past it
    EXPECT_EQ(group->nextStackZone(5, 100), nullptr);  // below the group's own key range
    // Every walk that returns nullptr leaves the cursor back at 0.
    EXPECT_EQ(group->stackIndex, 0);
}

TEST_F(GroupTest, PickZoneByMode)
{
    MZone* z0 = addZone({0, 127, 0, 127});
    MZone* z1 = addZone({0, 127, 0, 127});
    MZone* z2 = addZone({60, 60, 0, 127});
    // The contents of cell (60, 64), in map order.
    const std::vector<MZone*> threeCell = {z0, z1, z2};

    // Round robin walks whatever cell is played, from the shared lastPick.
    group->params.zonePickMode = 1;
    // lastPick is shared by all cells; round robin takes (lastPick + 1) mod cell size.
    group->lastPick = 2;
    EXPECT_EQ(group->pickZone(50, 64), z1); // (2 + 1) mod 2
    // (1 + 1) mod 3 = 2 gives z2.
    EXPECT_EQ(group->pickZone(60, 64), z2);
    // (2 + 1) mod 3 = 0 wraps to z0.
    EXPECT_EQ(group->pickZone(60, 64), z0);
    // (0 + 1) mod 2 = 1 gives z1 in the two-zone cell.
    EXPECT_EQ(group->pickZone(50, 64), z1);

    // Total random (and larger modes): position = next random mod cell size.
    for (int mode : {3, 9})
    {
        group->params.zonePickMode = mode;
        // The same seed as randomSequence makes the engine's draws match the replayed ones; mode 9
        // shows modes above 3 act like mode 3.
        platform::seedRandom(12345);
        for (int r : randomSequence(12345, 20))
            EXPECT_EQ(group->pickZone(60, 64), threeCell[static_cast<std::size_t>(r % 3)]);
    }

    // Random robin: a repeated draw moves to the next position.
    group->params.zonePickMode = 2;
    // last starts at 0 to match lastPick.
    group->lastPick = 0;
    platform::seedRandom(777);
    int last = 0;
    for (int r : randomSequence(777, 40))
    {
        int expected = r % 3;
        // A draw equal to the previous position steps one place on; for example r % 3 = 0 after
        // position 0 gives position 1.
        if (expected == last)
            expected = (expected + 1) % 3;
        EXPECT_EQ(group->pickZone(60, 64), threeCell[static_cast<std::size_t>(expected)]);
        last = expected;
    }
}

TEST_F(GroupTest, RandomRobinNeverRepeatsInATwoZoneCellAndPlaysASingleZone)
{
    // Cell (40, 100) holds z0 and z1, while cells at notes 60 and above hold z0 alone.
    MZone* z0 = addZone({0, 127, 0, 127});
    MZone* z1 = addZone({0, 59, 0, 127});
    group->params.zonePickMode = 2;
    platform::seedRandom(4);
    MZone* previous = nullptr;
    for (int i = 0; i < 200; ++i)
    {
        MZone* picked = group->pickZone(40, 100);
        ASSERT_TRUE(picked == z0 || picked == z1);
        EXPECT_NE(picked, previous);
        previous = picked;
    }
    // A cell of one zone plays it every time.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(group->pickZone(100, 100), z0);
}

TEST_F(GroupTest, PickZoneRefusesNotesOutsideTheGroupAndEmptyCells)
{
    addZone({60, 70, 0, 127});
    group->params.zonePickMode = 1;
    // Velocity 5 falls below the group's lowest velocity of 10.
    group->params.lowVelocity = 10;
    group->params.highKey = 300; // a damaged record must not widen the map
    group->lastPick = 7;
    EXPECT_EQ(group->pickZone(65, 5), nullptr);
    // Note 40 is inside the group but below the zone's keys, so its cell is empty.
    EXPECT_EQ(group->pickZone(40, 100), nullptr);
    // Note 200 stays refused although the group's record reaches key 300.
    EXPECT_EQ(group->pickZone(200, 100), nullptr);
    EXPECT_EQ(group->lastPick, 7); // unchanged when nothing is picked
}

TEST_F(GroupTest, UpdateZonesDerivesEnvelopeGainsAndPan)
{
    const float rate = 44100.0f;
    // One-pole coefficient for a time constant of ms × rate / 1000 samples; 100 ms at 44100 Hz is
    // 4410 samples, giving about 0.000227.
    auto coefficient = [&](float ms) { return 1.0f - std::exp(-1.0f / (ms * rate / 1000.0f)); };

    struct Case
    {
        const char* name;
        MZoneParams zone;
        MGroupParams groupRecord;
        float attackCoef, decayCoef, releaseCoef, sustainGain, volumeGain, panLeft, panRight;
    };
    auto zoneRecord =
        [](float volume, float pan, float attack, float decay, float sustain, float release, int loopMode)
    {
        MZoneParams p{};
        p.volume = volume;
        p.pan = pan;
        p.attack = attack;
        p.decay = decay;
        p.sustain = sustain;
        p.release = release;
        p.loopMode = loopMode;
        return p;
    };
    auto groupRecord = [](float volume, float pan, float attackScale, float sustainScale, float releaseScale)
    {
        MGroupParams g{};
        g.volume = volume;
        g.pan = pan;
        g.attackScale = attackScale;
        g.decayScale = 1.0f;
        g.sustainScale = sustainScale;
        g.releaseScale = releaseScale;
        return g;
    };
    // As these cases show, times scale per group (attack 10 ms × 2 = 20 ms, release 100 ms × 0.5 =
    // 50 ms), a zero attack gives coefficient 1, zero decay gives 0, and pan adds group to zone
    // and is clamped, so 0.8 + 0.5 sends everything right.
    const Case cases[] = {
        {"defaults", zoneRecord(0, 0, 0, 0, 0, 100, 0), groupRecord(0, 0, 1, 1, 1), 1.0f, 0.0f,
         coefficient(100), 1.0f, 1.0f, 1.0f, 1.0f},
        {"scaled times", zoneRecord(0, 0, 10, 50, 0, 100, 0), groupRecord(0, 0, 2, 1, 0.5f), coefficient(20),
         coefficient(50), coefficient(50), 1.0f, 1.0f, 1.0f, 1.0f},
        {"sustain below 0 with no decay decays over 1 ms", zoneRecord(0, 0, 0, 0, -6, 100, 0),
         groupRecord(0, 0, 1, 1, 1), 1.0f, coefficient(1), coefficient(100), std::pow(10.0f, -6.0f / 20.0f),
         1.0f, 1.0f, 1.0f},
        {"sustain scale 2 lifts -10 dB to 0 dB", zoneRecord(0, 0, 0, 0, -10, 100, 0),
         groupRecord(0, 0, 1, 2, 1), 1.0f, 0.0f, coefficient(100), 1.0f, 1.0f, 1.0f, 1.0f},
        {"no release becomes 1 ms", zoneRecord(0, 0, 0, 0, 0, 0, 2), groupRecord(0, 0, 1, 1, 1), 1.0f, 0.0f,
         coefficient(1), 1.0f, 1.0f, 1.0f, 1.0f},
        {"one-shot keeps an instant release", zoneRecord(0, 0, 0, 0, 0, 0, 1), groupRecord(0, 0, 1, 1, 1),
         1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"group at -30 dB is silent", zoneRecord(6, 0, 0, 0, 0, 100, 0), groupRecord(-30, 0, 1, 1, 1), 1.0f,
         0.0f, coefficient(100), 1.0f, 0.0f, 1.0f, 1.0f},
        {"group at -29.9 dB is not", zoneRecord(0, 0, 0, 0, 0, 100, 0), groupRecord(-29.9f, 0, 1, 1, 1), 1.0f,
         0.0f, coefficient(100), 1.0f, std::pow(10.0f, -29.9f / 20.0f), 1.0f, 1.0f},
        {"pan clamped to the right", zoneRecord(0, 0.8f, 0, 0, 0, 100, 0), groupRecord(0, 0.5f, 1, 1, 1),
         1.0f, 0.0f, coefficient(100), 1.0f, 1.0f, 0.0f, 1.0f},
        {"pan half right", zoneRecord(0, 0.5f, 0, 0, 0, 100, 0), groupRecord(0, 0, 1, 1, 1), 1.0f, 0.0f,
         coefficient(100), 1.0f, 1.0f, 0.5f, 1.0f},
        {"pan hard left", zoneRecord(0, -1, 0, 0, 0, 100, 0), groupRecord(0, 0, 1, 1, 1), 1.0f, 0.0f,
         coefficient(100), 1.0f, 1.0f, 1.0f, 0.0f},
    };

    // Each case replaces both records completely before updateZones, so no case depends on the one
    // before it.
    MZone* zone = addZone({0, 127, 0, 127});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zone->params = c.zone;
        group->params = c.groupRecord;
        group->updateZones();
        EXPECT_FLOAT_EQ(zone->attackCoef, c.attackCoef);
        EXPECT_FLOAT_EQ(zone->decayCoef, c.decayCoef);
        EXPECT_FLOAT_EQ(zone->releaseCoef, c.releaseCoef);
        EXPECT_FLOAT_EQ(zone->sustainGain, c.sustainGain);
        EXPECT_FLOAT_EQ(zone->volumeGain, c.volumeGain);
        EXPECT_FLOAT_EQ(zone->panLeft, c.panLeft);
        EXPECT_FLOAT_EQ(zone->panRight, c.panRight);
    }
}

TEST_F(GroupTest, SampleRateChangeRecomputesEveryZone)
{
    MZone* zone = addZone({0, 127, 0, 127});
    zone->params.release = 100.0f;
    group->updateZones();
    engine.setSampleRate(96000.0f);
    // 100 ms at 96000 Hz is 9600 samples; setSampleRate recomputes without a further updateZones
    // call.
    EXPECT_FLOAT_EQ(zone->releaseCoef, 1.0f - std::exp(-1.0f / (100.0f * 96000.0f / 1000.0f)));
}

TEST_F(GroupTest, ZonesTakeTheSampleModeOfTheEngine)
{
    // These settings are made before the zone is constructed, which is when the zone takes them.
    engine.params.streamingEnabled = 0;
    engine.params.stream16Bit = 0;
    engine.params.streamBufferLength = 2048;
    auto zone = std::make_unique<MZone>(engine);
    EXPECT_FALSE(zone->isStreamingZone());
    EXPECT_FALSE(zone->uses16BitSamples());
    EXPECT_EQ(zone->getStreamBufferLength(), 2048);
    EXPECT_FALSE(zone->isLoaded());
    EXPECT_EQ(zone->getGroup(), nullptr);
    EXPECT_EQ(zone->getInt16Samples(), nullptr);
    EXPECT_EQ(zone->getFloatSamples(), nullptr);
}

TEST_F(GroupTest, DeleteZonesEmptiesGroupAndMap)
{
    addZone({0, 127, 0, 127});
    addZone({10, 20, 0, 127});
    group->deleteZones();
    EXPECT_EQ(group->getNumZones(), 0);
    EXPECT_TRUE(group->getZonesAt(15, 64).empty());
    EXPECT_EQ(group->pickZone(15, 64), nullptr);
    // A zone added after deletion appears alone in its cell, so the map holds nothing from before.
    addZone({10, 20, 0, 127});
    EXPECT_EQ(group->getZonesAt(15, 64).size(), 1u);
}
