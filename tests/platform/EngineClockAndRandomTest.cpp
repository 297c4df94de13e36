/*
 * Checks that the engine clock never runs backwards and can be swapped for a test function, then
 * restored with nullptr. Also checks that the random generator replays the same linear
 * congruential sequence from a seed and keeps every value between 0 and randomMaximum.
 */
#include "platform/EngineClock.h"
#include "platform/RandomGenerator.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

double fixedClock() { return 1234.5; }

TEST(EngineClock, IsMonotonicAndReplaceable)
{
    const double first = platform::engineTimeMs();
    const double second = platform::engineTimeMs();
    EXPECT_GE(second, first);

    // While fixedClock is installed, engineTimeMs returns its constant; passing nullptr brings
    // back the real clock, which must not fall behind the earlier reading.
    platform::setEngineClockForTesting(&fixedClock);
    EXPECT_EQ(platform::engineTimeMs(), 1234.5);
    platform::setEngineClockForTesting(nullptr);
    EXPECT_GE(platform::engineTimeMs(), second);
}

TEST(RandomGenerator, FollowsTheLinearCongruentialSequenceFromItsSeed)
{
    platform::seedRandom(1);
    // s = s * 214013 + 2531011; out = (s >> 16) & 0x7FFF, from seed 1.
    EXPECT_EQ(platform::nextRandom(), 41);
    EXPECT_EQ(platform::nextRandom(), 18467);
    EXPECT_EQ(platform::nextRandom(), 6334);
    EXPECT_EQ(platform::nextRandom(), 26500);

    // Reseeding with the same value restarts the sequence from its first output.
    platform::seedRandom(1);
    EXPECT_EQ(platform::nextRandom(), 41);
}

TEST(RandomGenerator, StaysWithinFifteenBits)
{
    platform::seedRandom(0xDEADBEEF);
    std::set<int> seen;
    for (int i = 0; i < 100000; ++i)
    {
        const int value = platform::nextRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, platform::randomMaximum);
        seen.insert(value);
    }
    // More than 30000 distinct values in 100000 draws shows the output spreads over most of the
    // 32768 fifteen-bit values instead of cycling through a few.
    EXPECT_GT(seen.size(), 30000u);
}

} // namespace
