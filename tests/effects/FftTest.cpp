/*
 * Checks audiofft::R4Fft, a real transform of power-of-two size from 4 to 8192 that produces n/2 +
 * 1 bins. The forward transform is compared with a long-double DFT using the kernel e^(−2πijk/n),
 * and the inverse is scaled so that it undoes the forward. Small inputs are checked against exact
 * spectra, and the inverse is shown to ignore the imaginary parts of the DC and Nyquist bins.
 * Other cases show that init can change the size in either direction, that the AVX and portable
 * passes agree to the bit both stage by stage and for whole transforms, that the pair order is the
 * bit reversal of the pair index, and that transforms do not allocate.
 */
#include "effects/RealDft.h"
#include "effects/RealDftAvx.h"
#include "effects/audiofft.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/RandomSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using test_support::randomSignal;

struct Spectrum
{
    std::vector<float> re, im;
    // A real input of length n has n/2 + 1 distinct bins, from DC to Nyquist.
    explicit Spectrum(std::size_t n) : re(n / 2 + 1), im(n / 2 + 1) {}
};

// Reference DFT in long double with exact angle reduction.
void referenceDft(const std::vector<float>& x, std::vector<long double>& re, std::vector<long double>& im)
{
    const std::size_t n = x.size();
    re.assign(n / 2 + 1, 0.0L);
    im.assign(n / 2 + 1, 0.0L);
    const long double twoPi = 6.283185307179586476925286766559L;
    // The tables hold cos and sin of 2πj/n. Indexing them with (j·k) mod n reduces the angle
    // exactly in integers, so large j·k adds no error to the argument.
    std::vector<long double> cosines(n), sines(n);
    for (std::size_t j = 0; j < n; ++j)
    {
        cosines[j] = std::cos(twoPi * static_cast<long double>(j) / static_cast<long double>(n));
        sines[j] = std::sin(twoPi * static_cast<long double>(j) / static_cast<long double>(n));
    }
    for (std::size_t k = 0; k <= n / 2; ++k)
        for (std::size_t j = 0; j < n; ++j)
        {
            re[k] += x[j] * cosines[(j * k) % n];
            // The minus sign gives the e^(−i) kernel. This is why a sine input yields im[1] = −4
            // further down.
            im[k] -= x[j] * sines[(j * k) % n];
        }
}

TEST(R4Fft, ForwardMatchesALongDoubleDft)
{
    for (std::size_t n = 4; n <= 8192; n *= 2)
    {
        SCOPED_TRACE(::testing::Message() << "N = " << n);
        const auto x = randomSignal(n, static_cast<unsigned>(n));
        audiofft::R4Fft fft;
        fft.init(n);
        Spectrum s(n);
        fft.forward(x.data(), s.re.data(), s.im.data());

        std::vector<long double> re, im;
        referenceDft(x, re, im);
        // Computed in double and rounded to float once: within about one float ulp of the largest bin.
        long double peak = 0;
        for (std::size_t k = 0; k <= n / 2; ++k)
            peak = std::max(peak, std::hypot(re[k], im[k]));
        // 1.2e-7 is just above float epsilon (about 1.19e-7), scaled by the largest bin magnitude.
        const double tolerance = static_cast<double>(peak) * 1.2e-7;
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR(s.re[k], static_cast<double>(re[k]), tolerance) << "bin " << k;
            ASSERT_NEAR(s.im[k], static_cast<double>(im[k]), tolerance) << "bin " << k;
        }
        // The DC and Nyquist bins of a real input must be exactly zero in their imaginary parts.
        EXPECT_EQ(s.im[0], 0.0f);
        EXPECT_EQ(s.im[n / 2], 0.0f);
    }
}

TEST(R4Fft, InverseUndoesForward)
{
    for (std::size_t n = 4; n <= 8192; n *= 2)
    {
        SCOPED_TRACE(::testing::Message() << "N = " << n);
        const auto x = randomSignal(n, static_cast<unsigned>(n) + 1);
        audiofft::R4Fft fft;
        fft.init(n);
        Spectrum s(n);
        fft.forward(x.data(), s.re.data(), s.im.data());
        std::vector<float> y(n);
        fft.inverse(y.data(), s.re.data(), s.im.data());
        for (std::size_t j = 0; j < n; ++j)
            ASSERT_NEAR(y[j], x[j], 1e-6) << "sample " << j;
    }
}

TEST(R4Fft, SmallCasesHaveTheirExactSpectra)
{
    audiofft::R4Fft fft;
    fft.init(8);
    Spectrum s(8);
    // An impulse at sample 0 gives 1 in every bin. Eight ones give 8 at DC and zero elsewhere.
    const float impulse[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    fft.forward(impulse, s.re.data(), s.im.data());
    for (int k = 0; k <= 4; ++k)
    {
        EXPECT_FLOAT_EQ(s.re[k], 1.0f);
        EXPECT_FLOAT_EQ(s.im[k], 0.0f);
    }

    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    fft.forward(ones, s.re.data(), s.im.data());
    EXPECT_FLOAT_EQ(s.re[0], 8.0f);
    for (int k = 1; k <= 4; ++k)
    {
        EXPECT_NEAR(s.re[k], 0.0f, 1e-6);
        EXPECT_NEAR(s.im[k], 0.0f, 1e-6);
    }

    float cosine[8], sine[8];
    for (int j = 0; j < 8; ++j)
    {
        cosine[j] = static_cast<float>(std::cos(2 * M_PI * j / 8));
        sine[j] = static_cast<float>(std::sin(2 * M_PI * j / 8));
    }
    fft.forward(cosine, s.re.data(), s.im.data());
    // A cosine at bin 1 gives n/2 = 4 in the real part. A sine gives −4 in the imaginary part.
    EXPECT_NEAR(s.re[1], 4.0f, 1e-6);
    fft.forward(sine, s.re.data(), s.im.data());
    EXPECT_NEAR(s.im[1], -4.0f, 1e-6);

    fft.init(4);
    Spectrum t(4);
    // Small integers keep every sum exact. re[1] = x0 − x2 = −4, im[1] = x3 − x1 = 8, and re[2] =
    // 3 − 5 + 7 − 13 = −8.
    const float abcd[4] = {3, 5, 7, 13};
    fft.forward(abcd, t.re.data(), t.im.data());
    EXPECT_EQ(t.re[0], 28.0f);
    EXPECT_EQ(t.re[1], 3.0f - 7.0f);
    EXPECT_EQ(t.re[2], 3.0f - 5.0f + 7.0f - 13.0f);
    EXPECT_EQ(t.im[0], 0.0f);
    EXPECT_EQ(t.im[1], 13.0f - 5.0f);
    EXPECT_EQ(t.im[2], 0.0f);
}

TEST(R4Fft, InverseOfDcIsOnesAndIgnoresTheRealBinsImaginaryParts)
{
    for (std::size_t n : {256u, 8192u})
    {
        audiofft::R4Fft fft;
        fft.init(n);
        Spectrum s(n);
        // A DC bin of n gives all ones, so the inverse divides by n. The values placed in im[0]
        // and im[n/2] must have no effect.
        s.re[0] = static_cast<float>(n);
        s.im[0] = 123.0f;
        s.im[n / 2] = -77.0f;
        std::vector<float> y(n);
        fft.inverse(y.data(), s.re.data(), s.im.data());
        for (float v : y)
            ASSERT_FLOAT_EQ(v, 1.0f);
    }
}

TEST(R4Fft, InitChangesSizeAndKeepsTablesForTheSameSize)
{
    audiofft::R4Fft fft;
    const auto x = randomSignal(8192, 7);
    std::vector<float> y(8192);
    // Grow, shrink and regrow: every size must still round-trip.
    for (std::size_t n : {256u, 8192u, 16u, 256u, 256u, 4u, 8192u})
    {
        fft.init(n);
        EXPECT_EQ(fft.getSize(), n);
        Spectrum s(n);
        fft.forward(x.data(), s.re.data(), s.im.data());
        fft.inverse(y.data(), s.re.data(), s.im.data());
        for (std::size_t j = 0; j < n; ++j)
            ASSERT_NEAR(y[j], x[j], 1e-6) << "N = " << n << " sample " << j;
    }
}

} // namespace

namespace
{

TEST(RealDftPasses, AvxPassesEqualThePortableOnesToTheBit)
{
    // Without AVX there is nothing to compare, so the test is skipped.
    if (!audiofft::avxPassesAvailable())
        GTEST_SKIP() << "no AVX on this processor";
    std::mt19937 generator(8);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int n = 16; n <= 8192; n *= 2)
    {
        SCOPED_TRACE(::testing::Message() << "n = " << n);
        std::vector<std::int32_t> workArea(static_cast<std::size_t>(std::sqrt(n)) + 2);
        std::vector<double> table(static_cast<std::size_t>(n) / 2);
        audiofft::makeTwiddleTable(n / 4, workArea.data(), table.data());
        std::vector<double> data(static_cast<std::size_t>(n));
        for (auto& v : data)
            v = d(generator);

        auto portable = data, avx = data;
        std::vector<double> groupTwiddles(6 * static_cast<std::size_t>(n / 32));
        audiofft::makeGroupTwiddles(n / 32, table.data(), groupTwiddles.data());
        // The middle stages are applied cumulatively to both copies and compared after each one.
        // For n = 8192 these are l = 8, 32, 128 and 512; for n = 16 the loop does not run.
        for (int l = 8; (l << 2) < n; l <<= 2)
        {
            audiofft::radix4MiddleStage(n, l, portable.data(), table.data());
            audiofft::radix4MiddleStageAvx(n, l, avx.data(), groupTwiddles.data());
            ASSERT_EQ(std::memcmp(portable.data(), avx.data(), data.size() * sizeof(double)), 0)
                << "l = " << l;
        }
        // Each last-pass variant starts from fresh copies of the data, for both conjugate flags
        // and for l = n/4 and n/2.
        for (bool conjugate : {false, true})
            for (int l : {n / 4, n / 2})
            {
                auto p = data, a = data;
                audiofft::lastPassPortable(n, l, p.data(), conjugate);
                audiofft::lastPassAvx(n, l, a.data(), conjugate);
                ASSERT_EQ(std::memcmp(p.data(), a.data(), data.size() * sizeof(double)), 0)
                    << "last, l = " << l;
            }
    }
}

TEST(RealDftPasses, PairOrderIsTheBitReversalOfThePairIndex)
{
    // The AVX first pass relies on it to locate eight pairs from one entry.
    for (int n = 8; n <= 8192; n *= 2)
    {
        std::vector<std::int32_t> workArea(static_cast<std::size_t>(std::sqrt(n)) + 2);
        std::vector<std::int32_t> order(static_cast<std::size_t>(n) / 2);
        audiofft::makePairOrder(n, workArea.data() + 2, order.data());
        int bits = 0;
        // bits is log2(n/2), the width of a pair index. For n = 8 it is 2, so q = 1 (binary 01)
        // maps to 2 (binary 10).
        while ((2 << bits) < n)
            ++bits;
        for (int q = 0; q < n / 2; ++q)
        {
            int reversed = 0;
            for (int b = 0; b < bits; ++b)
                reversed |= ((q >> b) & 1) << (bits - 1 - b);
            ASSERT_EQ(order[static_cast<std::size_t>(q)], reversed) << "n = " << n << ", q = " << q;
        }
    }
}

// Inputs where rounding and signed zeros would show any difference: wide magnitudes, exact zeros of
// both signs, subnormals and repeated values.
std::vector<float> awkwardSignal(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 7), exponent(-140, 60);
    std::vector<float> x(n);
    for (auto& v : x)
    {
        // Kinds 0 and 1 are +0 and −0, kind 2 is scaled by 2^−140 to 2^60 and can be subnormal,
        // kind 3 is exactly 1, and kinds 4 to 7, half of all draws, are plain values in [−1, 1).
        switch (kind(generator))
        {
        case 0:
            v = 0.0f;
            break;
        case 1:
            v = -0.0f;
            break;
        case 2:
            v = std::ldexp(mantissa(generator), exponent(generator));
            break;
        case 3:
            v = 1.0f;
            break;
        default:
            v = mantissa(generator);
            break;
        }
    }
    return x;
}

TEST(R4Fft, AvxAndPortableTransformsAgreeToTheBit)
{
    if (!audiofft::avxPassesAvailable())
        GTEST_SKIP() << "no AVX on this processor";
    for (std::size_t n = 4; n <= 8192; n *= 2)
        for (unsigned seed = 0; seed < 3; ++seed)
        {
            SCOPED_TRACE(::testing::Message() << "N = " << n << ", seed " << seed);
            const auto x = awkwardSignal(n, seed);
            const auto spectrumRe = awkwardSignal(n / 2 + 1, seed + 10);
            const auto spectrumIm = awkwardSignal(n / 2 + 1, seed + 20);
            Spectrum withAvx(n), portable(n);
            std::vector<float> yAvx(n), yPortable(n);
            audiofft::R4Fft fft;
            fft.init(n);
            fft.forward(x.data(), withAvx.re.data(), withAvx.im.data());
            // The spectrum fed to the inverse is arbitrary, including nonzero imaginary parts at
            // DC and Nyquist.
            fft.inverse(yAvx.data(), spectrumRe.data(), spectrumIm.data());
            audiofft::allowAvxPasses(false);
            fft.forward(x.data(), portable.re.data(), portable.im.data());
            fft.inverse(yPortable.data(), spectrumRe.data(), spectrumIm.data());
            // Turns the AVX passes back on so that later tests run with them.
            audiofft::allowAvxPasses(true);
            // memcmp compares bits, so even +0 against −0 counts as a difference.
            const auto bytes = [](const std::vector<float>& v) { return v.size() * sizeof(float); };
            EXPECT_EQ(std::memcmp(withAvx.re.data(), portable.re.data(), bytes(portable.re)), 0);
            EXPECT_EQ(std::memcmp(withAvx.im.data(), portable.im.data(), bytes(portable.im)), 0);
            EXPECT_EQ(std::memcmp(yAvx.data(), yPortable.data(), bytes(yPortable)), 0);
        }
}

TEST(R4Fft, TransformsDoNotAllocate)
{
    for (bool avx : {true, false})
    {
        audiofft::allowAvxPasses(avx);
        audiofft::R4Fft fft;
        fft.init(8192);
        const auto x = randomSignal(8192, 3);
        Spectrum s(8192);
        std::vector<float> y(8192);
        // init runs before the counter starts, so building the tables is not counted, only the two
        // transforms.
        test_support::ScopedAllocationCounter counter;
        fft.forward(x.data(), s.re.data(), s.im.data());
        fft.inverse(y.data(), s.re.data(), s.im.data());
        EXPECT_EQ(counter.allocations(), 0) << (avx ? "AVX" : "portable");
    }
    // The loop ends with the portable passes, so AVX is turned back on here.
    audiofft::allowAvxPasses(true);
}

} // namespace
