/*
 * Pins down how MLFO steps a 32-bit phase through wave tables indexed 0 to 256. The top 8 bits
 * pick an entry, the lower 24 bits interpolate toward the next one, and entry 256 repeats entry 0
 * so the last entry blends back to the start. The increment is frequency times 2^32 over the
 * sample rate, truncated and kept modulo 2^32, so negative frequencies run backwards.
 * setSampleRate only stores the rate, and the increment follows on the next setFrequency. Each
 * getNextSample reads at the current phase and then advances it, and no setting resets the phase.
 */
#include "engine/MLFO.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace
{

// Frequencies at 44100 Hz whose increments land on exact table positions.
constexpr float halfEntryPerSampleHz = 44100.0f / 512.0f;   // increment 2^23
// One step of 2^30 is 64 entries, a quarter of the table, so the phase visits 0, 64, 128, 192 and
// wraps back to 0 exactly after four samples.
constexpr float quarterPeriodPerSampleHz = 44100.0f / 4.0f; // increment 2^30
// Gives the frequency whose increment is `entries` times 2^24 at 44100 Hz; 127.5 entries gives an
// increment of 127.5 * 2^24, half way into entry 127.
constexpr float hzForEntries(float entries)
{
    return entries * 44100.0f / 256.0f;
}

// Returns the samples in stepping order, the first read at the phase the oscillator had before the
// call.
std::vector<float> firstSamples(MLFO& lfo, int count)
{
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        values.push_back(lfo.getNextSample());
    return values;
}

// Entry 256 must equal entry 0 for every shape (the sine's within float rounding of its zero
// crossing), since interpolation past entry 255 reads it.
TEST(LfoTables, HoldTheirShapeAndGuardEntries)
{
    struct
    {
        std::int32_t shape;
        int index;
        float value;
    } cases[] = {
        {MLFO::triangle, 0, 0.0f},
        {MLFO::triangle, 32, 0.5f},
        {MLFO::triangle, 64, 1.0f},
        {MLFO::triangle, 128, 0.0f},
        {MLFO::triangle, 192, -1.0f},
        {MLFO::triangle, 255, -0.015625f},
        {MLFO::triangle, 256, 0.0f},
        {MLFO::sine, 0, 0.0f},
        {MLFO::sine, 1, 0.024541229f},
        {MLFO::sine, 64, 1.0f},
        {MLFO::sine, 128, -8.74227766e-08f},
        {MLFO::sine, 192, -1.0f},
        {MLFO::sine, 256, 1.74845553e-07f},
        {MLFO::saw, 0, -1.0f},
        {MLFO::saw, 1, -0.992156863f},
        {MLFO::saw, 128, 0.003921628f},
        {MLFO::saw, 255, 1.0f},
        {MLFO::saw, 256, -1.0f},
        {MLFO::square, 0, 1.0f},
        {MLFO::square, 127, 1.0f},
        {MLFO::square, 128, -1.0f},
        {MLFO::square, 255, -1.0f},
        {MLFO::square, 256, 1.0f},
        {MLFO::exponent, 0, -1.0f},
        {MLFO::exponent, 1, -0.990871012f},
        {MLFO::exponent, 127, 0.975377858f},
        {MLFO::exponent, 128, 0.99999994f},
        {MLFO::exponent, 255, -0.990871012f},
        {MLFO::exponent, 256, -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " entry " << c.index);
        const float* table = MLFO::waveTable(c.shape);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[c.index], c.value);
    }
    // Shapes outside the five tables yield no table rather than a neighbouring one.
    EXPECT_EQ(MLFO::waveTable(5), nullptr);
    EXPECT_EQ(MLFO::waveTable(-1), nullptr);
}

// 3 Hz at 44100 gives 292174.7, truncated to 292174; -3 Hz wraps to 2^32 - 292174 = 4294675122.
// NaN, infinities, values too large even for 64 bits and an infinite sample rate all give 0.
TEST(LfoIncrement, IsComputedInSinglePrecisionAndKeptModulo32Bits)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct
    {
        float sampleRate, hz;
        std::uint32_t increment;
    } cases[] = {
        {44100, 3, 292174},
        {44100, 1, 97391},
        {44100, 0.001f, 97},
        {44100, 20, 1947831},
        {44100, 0, 0},
        {44100, -3, 4294675122u},   // runs backwards
        {44100, 1e9f, 3162505216u}, // beyond 32 bits: the low 32 bits of the 64-bit value
        {48000, 3, 268435},
        {44100, std::numeric_limits<float>::quiet_NaN(), 0},
        {44100, inf, 0},
        {44100, -inf, 0},
        {44100, 1e30f, 0}, // beyond 64 bits
        {inf, 3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz at " << c.sampleRate);
        MLFO lfo;
        lfo.setSampleRate(c.sampleRate);
        lfo.setFrequency(c.hz);
        EXPECT_EQ(lfo.getIncrement(), c.increment);
    }
}

// NaN zeroes the increment, so the phase stays at 2^23 from the first step and the triangle holds
// halfway between entries 0 and 1, 0.0078125.
TEST(LfoIncrement, NonFiniteRateLeavesTheOscillatorStanding)
{
    MLFO lfo;
    lfo.setFrequency(halfEntryPerSampleHz);
    lfo.getNextSample();
    lfo.setFrequency(std::numeric_limits<float>::quiet_NaN());
    const float held = lfo.getNextSample();
    EXPECT_EQ(held, 0.0078125f);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(lfo.getNextSample(), held);
}

TEST(LfoSampleRate, FallsBackTo44100AndWaitsForTheNextFrequency)
{
    struct
    {
        float rate, stored;
    } cases[] = {{-1, 44100}, {0, 44100}, {48000, 48000}, {96000, 96000}};
    // A fresh oscillator runs 3 Hz at 44100 Hz, so its increment 292174 must survive a rate change
    // until setFrequency is called again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        MLFO lfo;
        lfo.setSampleRate(c.rate);
        EXPECT_EQ(lfo.getSampleRate(), c.stored);
        EXPECT_EQ(lfo.getIncrement(), 292174u) << "increment recomputed without setFrequency";
    }
    MLFO lfo;
    lfo.setSampleRate(48000);
    lfo.setFrequency(3);
    EXPECT_EQ(lfo.getIncrement(), 268435u);
}

// Half-entry steps make every odd sample the midpoint of two entries, e.g. the saw's -1 and
// -0.992156863 give -0.996078432.
TEST(LfoSamples, StartAtTheFirstEntryAndInterpolateBetweenEntries)
{
    struct
    {
        std::int32_t shape;
        float values[4];
    } cases[] = {
        {MLFO::triangle, {0.0f, 0.0078125f, 0.015625f, 0.0234375f}},
        {MLFO::sine, {0.0f, 0.0122706145f, 0.024541229f, 0.0368044525f}},
        {MLFO::saw, {-1.0f, -0.996078432f, -0.992156863f, -0.988235295f}},
        {MLFO::square, {1.0f, 1.0f, 1.0f, 1.0f}},
        {MLFO::exponent, {-1.0f, -0.995435476f, -0.990871012f, -0.986270666f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shape);
        MLFO lfo;
        lfo.setWaveform(c.shape);
        lfo.setFrequency(halfEntryPerSampleHz);
        const auto values = firstSamples(lfo, 4);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(values[n], c.values[n]) << "sample " << n;
    }
}

TEST(LfoSamples, InterpolateAcrossEdgesAndTheGuardEntry)
{
    struct
    {
        std::int32_t shape;
        float entries; // phase step in table entries
        float second;  // value at that phase
    } cases[] = {
        {MLFO::square, 127.5f, 0.0f}, // the falling edge spans one entry
        {MLFO::saw, 255.5f, 0.0f},    // falls from 1 to -1 within the last entry
        {MLFO::square, 255.5f, 0.0f}, // rises back through the guard entry
        {MLFO::triangle, 255.5f, -0.0078125f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " at " << c.entries);
        MLFO lfo;
        lfo.setWaveform(c.shape);
        lfo.setFrequency(hzForEntries(c.entries));
        // The increment must land exactly on entries * 2^24 for the second sample to sit precisely
        // halfway into its entry.
        ASSERT_EQ(lfo.getIncrement(), static_cast<std::uint32_t>(c.entries * 16777216.0f));
        lfo.getNextSample();
        // The first sample reads phase 0; the second reads one increment on, where the two
        // neighbouring entries average to the expected value.
        EXPECT_EQ(lfo.getNextSample(), c.second);
    }
}

TEST(LfoSamples, TriangleAt3HzPeaksAfterAQuarterPeriod)
{
    MLFO lfo;
    const auto values = firstSamples(lfo, 14700);
    int highest = 0, lowest = 0;
    // Strict comparisons keep the first index among equal extremes.
    for (int n = 1; n < static_cast<int>(values.size()); ++n)
    {
        if (values[n] > values[highest])
            highest = n;
        if (values[n] < values[lowest])
            lowest = n;
    }
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_GT(values[1], 0.0f);
    // 14700 samples are one 3 Hz period at 44100 Hz, so the peak falls at a quarter, 3675, and the
    // trough at three quarters, 11025.
    EXPECT_EQ(highest, 3675);
    EXPECT_GT(values[highest], 0.99999f);
    EXPECT_EQ(lowest, 11025);
    EXPECT_LT(values[lowest], -0.99999f);
}

// Running backwards, the first step from 0 lands on 0xC0000000, entry 192, where the triangle
// reads -1.
TEST(LfoPhase, WrapsModulo32BitsInBothDirections)
{
    struct
    {
        float hz;
        float values[5];
        std::uint32_t phases[5];
    } cases[] = {
        {quarterPeriodPerSampleHz, {0, 1, 0, -1, 0}, {0x40000000u, 0x80000000u, 0xC0000000u, 0, 0x40000000u}},
        {-quarterPeriodPerSampleHz,
         {0, -1, 0, 1, 0},
         {0xC0000000u, 0x80000000u, 0x40000000u, 0, 0xC0000000u}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hz);
        MLFO lfo;
        lfo.setFrequency(c.hz);
        for (int n = 0; n < 5; ++n)
        {
            EXPECT_EQ(lfo.getNextSample(), c.values[n]) << "sample " << n;
            EXPECT_EQ(lfo.getPhase(), c.phases[n]) << "after sample " << n;
        }
    }
}

// A frequency of 0 holds the phase at 0, so each read is entry 0 of whichever table is current: -1
// for the saw, 1 for the square.
TEST(LfoSettings, KeepThePhaseAndIgnoreInvalidShapes)
{
    MLFO lfo;
    lfo.setWaveform(MLFO::saw);
    lfo.setFrequency(0);
    EXPECT_EQ(lfo.getNextSample(), -1.0f);
    // The minimum int32 checks that a far negative shape is rejected too, not only neighbours of
    // the valid range.
    for (std::int32_t invalid : {5, 7, -1, std::numeric_limits<std::int32_t>::min()})
    {
        lfo.setWaveform(invalid);
        EXPECT_EQ(lfo.getNextSample(), -1.0f) << "shape " << invalid << " replaced the table";
    }
    lfo.setWaveform(MLFO::square);
    EXPECT_EQ(lfo.getNextSample(), 1.0f);

    lfo.setFrequency(3);
    firstSamples(lfo, 100);
    const std::uint32_t phase = lfo.getPhase();
    // 100 steps of 292174 give 29217400, well below 2^32, so no wrap enters the expected phase.
    EXPECT_EQ(phase, 100u * 292174u);
    lfo.setWaveform(MLFO::sine);
    lfo.setFrequency(7);
    lfo.setSampleRate(96000);
    EXPECT_EQ(lfo.getPhase(), phase);
}

TEST(LfoRealTime, StepsWithoutAllocating)
{
    MLFO lfo;
    // Only getNextSample runs while the counter is in scope.
    test_support::ScopedAllocationCounter counter;
    float sum = 0;
    for (int n = 0; n < 10000; ++n)
        sum += lfo.getNextSample();
    EXPECT_EQ(counter.allocations(), 0);
    // The sum is checked so the stepping loop has an observable result.
    EXPECT_TRUE(std::isfinite(sum));
}

// Settings change on other threads while the audio thread steps; every value must still come
// from one of the tables. Run under the thread sanitizer to see the sharing is race-free.
TEST(LfoRealTime, SettingsMayChangeWhileStepping)
{
    MLFO lfo;
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            for (int n = 0; n < 20000; ++n)
            {
                // The writer cycles through all five shapes, frequencies from 0 to 39 Hz and,
                // every hundred steps, alternating sample rates.
                lfo.setWaveform(n % 5);
                lfo.setFrequency(static_cast<float>(n % 40));
                if (n % 100 == 0)
                    lfo.setSampleRate(n % 200 == 0 ? 48000.0f : 44100.0f);
            }
            done = true;
        });
    int outOfRange = 0;
    while (!done)
    {
        const float value = lfo.getNextSample();
        // The negated comparison also counts NaN as out of range; the bound leaves room for
        // interpolation rounding just above 1.
        if (!(std::fabs(value) <= 1.0000002f))
            ++outOfRange;
    }
    writer.join();
    EXPECT_EQ(outOfRange, 0);
}

} // namespace
