#include "engine/MInstrument.h"
#include "engine/PublishedBiquadDesign.h"
#include "engine/RelaxedAccess.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
// Runs a full-scale square wave at a quarter of the rate through the master filter.
bool staysFinite(MInstrument& engine, int samples)
{
    bool finite = true;
    for (int i = 0; i < samples; ++i)
    {
        float left = (i / 2) % 2 == 0 ? 1.0f : -1.0f;
        float right = -left;
        engine.applyMasterFilter(left, right);
        finite = finite && std::isfinite(left) && std::isfinite(right) && std::fabs(left) < 10.0f &&
                 std::fabs(right) < 10.0f;
    }
    return finite;
}
} // namespace

TEST(MasterFilter, StaysStableAtLowRatesAndOutOfRangeCutoffs)
{
    struct Case
    {
        float rate, cutoff;
        int type;
    };
    const Case cases[] = {
        {22050.0f, 1.0f, 1}, {22050.0f, 1.0f, 2},  {32000.0f, 1.0f, 1},
        {44100.0f, 5.0f, 1}, {44100.0f, -2.0f, 2}, {44100.0f, std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, cutoff " << c.cutoff << ", type " << c.type);
        MInstrument engine;
        engine.setSampleRate(c.rate);
        engine.params.filterType = c.type;
        engine.params.filterCutoff = c.cutoff;
        engine.updateParams();
        EXPECT_TRUE(staysFinite(engine, 20000));
    }
}

// The cutoff setting maps to 20 + 19980 x value Hz, cut to whole Hz, designed at the engine's rate
// with Q 1; a later sample-rate change designs it again at the new rate.
TEST(MasterFilter, DesignFollowsCutoffTypeAndRate)
{
    struct Case
    {
        int type;
        float cutoff;
        double frequency;
    };
    const Case cases[] = {{1, 1.0f, 20000.0}, {1, 0.5f, 10010.0}, {2, 0.0f, 20.0}, {1, 0.3f, 6014.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cutoff);
        MInstrument engine;
        engine.setSampleRate(96000.0f);
        engine.params.filterType = c.type;
        engine.params.filterCutoff = c.cutoff;
        engine.updateParams();
        engine.setSampleRate(44100.0f);

        MBiquadSection reference{};
        designBiquad(reference, static_cast<MBiquadType>(c.type - 1), c.frequency, 44100.0, 1.0, 0.0);
        for (int i = 0; i < 64; ++i)
        {
            float left = i == 0 ? 1.0f : 0.0f;
            float right = i == 1 ? -0.5f : 0.0f;
            const float expected = reference.process(left);
            engine.applyMasterFilter(left, right);
            ASSERT_EQ(left, expected) << i;
        }
    }
}

TEST(MasterFilter, RecoversFromANonFiniteSampleAndAllocatesNothing)
{
    MInstrument engine;
    engine.params.filterType = 1;
    engine.params.filterCutoff = 0.5f;
    engine.updateParams();

    test_support::ScopedAllocationCounter allocations;
    float left = std::numeric_limits<float>::infinity();
    float right = std::numeric_limits<float>::quiet_NaN();
    engine.applyMasterFilter(left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    EXPECT_TRUE(staysFinite(engine, 1000));
    EXPECT_EQ(allocations.allocations(), 0);
}

TEST(MasterFilter, OffLeavesTheSignalUntouched)
{
    MInstrument engine;
    engine.params.filterCutoff = 0.0f;
    engine.updateParams();
    float left = 0.25f, right = -0.5f;
    engine.applyMasterFilter(left, right);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, -0.5f);
}

// Designs published from two threads reach the reader whole: every taken set of coefficients is one
// of the designs, never a mixture.
TEST(PublishedBiquadDesign, ReaderNeverSeesATornDesign)
{
    MBiquadSection designs[2]{};
    designBiquad(designs[0], lowPass, 500.0, 44100.0, 1.0, 0.0);
    designBiquad(designs[1], highPass, 8000.0, 44100.0, 1.0, 0.0);

    PublishedBiquadDesign published;
    std::atomic<bool> done{false};
    auto writer = [&](int first)
    {
        for (int i = 0; i < 3000; ++i)
            published.publish(designs[(first + i) % 2]);
    };
    std::thread a(writer, 0), b(writer, 1);
    std::thread stopper(
        [&]
        {
            a.join();
            b.join();
            done = true;
        });

    int taken = 0, torn = 0;
    MBiquadSection section{};
    auto matches = [&](const MBiquadSection& d)
    {
        return section.b0 == d.b0 && section.b1 == d.b1 && section.b2 == d.b2 && section.a1 == d.a1 &&
               section.a2 == d.a2;
    };
    while (!done.load())
    {
        if (published.takeLatest(section))
        {
            ++taken;
            torn += !(matches(designs[0]) || matches(designs[1]));
        }
    }
    stopper.join();
    published.takeLatest(section);
    EXPECT_EQ(torn, 0);
    EXPECT_TRUE(matches(designs[0]) || matches(designs[1]));
    EXPECT_FALSE(published.takeLatest(section)); // nothing newer since
}

// updateParams may run on several threads at once while the audio thread filters: no races, and once
// the changes stop the filter runs finite and bounded on the last design. (Switching designs every
// few samples is itself a time-varying filter whose output may swing, so only the end is checked.)
TEST(MasterFilter, ConcurrentUpdatesWhileFiltering)
{
    MInstrument engine;
    relaxedStore(engine.params.filterType, 1);
    engine.updateParams();

    std::atomic<int> writersDone{0};
    auto writer = [&](float cutoff)
    {
        for (int i = 0; i < 200; ++i)
        {
            relaxedStore(engine.params.filterCutoff, (i % 2) == 0 ? cutoff : 1.0f - cutoff);
            engine.updateParams();
        }
        ++writersDone;
    };
    std::thread a(writer, 0.1f), b(writer, 0.9f);
    while (writersDone.load() < 2)
        staysFinite(engine, 64);
    a.join();
    b.join();
    staysFinite(engine, 2000);
    EXPECT_TRUE(staysFinite(engine, 2000));
}
