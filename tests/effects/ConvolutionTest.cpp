/*
 * Checks fftconvolver's partitioned Convolver, the two-stage ImprovConv and its Buffer against a
 * direct time-domain convolution. Inputs come from randomSignal and responses are random with an
 * exponential decay. runInCalls feeds the input in calls of fixed or random size, in place or not,
 * so results must not depend on how the stream is split. relativeError then compares each output
 * with the double-precision reference.
 */
#include "effects/fftconvolver.h"
#include "tests/support/RandomSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

using test_support::randomSignal;

// A decaying random response, like a room or cabinet, so that late partitions are small but present.
std::vector<float> randomResponse(std::size_t n, unsigned seed)
{
    // The decay multiplies sample i by e^(-3 i / n), so the last samples are about e^-3 ≈ 0.05 of
    // the first.
    auto h = randomSignal(n, seed);
    for (std::size_t i = 0; i < n; ++i)
        h[i] *= static_cast<float>(std::exp(-3.0 * static_cast<double>(i) / static_cast<double>(n)));
    if (n > 0)
        h[n - 1] = 0.25f; // keep the full length after trimming
    return h;
}

// Reference output in double: the sum of h[j] x[n - j] over the taps that reach back to sample 0,
// as if the input were zero before it.
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        const std::size_t taps = std::min(h.size(), n + 1);
        for (std::size_t j = 0; j < taps; ++j)
            sum += static_cast<double>(h[j]) * static_cast<double>(x[n - j]);
        y[n] = sum;
    }
    return y;
}

// Splits the input into calls of the given sizes (cycled); size 0 stands for random sizes 1..300.
template <typename Process>
std::vector<float> runInCalls(const std::vector<float>& x, std::size_t callSize, bool inPlace,
                              Process process)
{
    std::vector<float> y(x.size());
    // In-place calls work on this copy so x stays untouched; each call's result is copied out
    // afterwards.
    std::vector<float> work = x;
    // A fixed seed, so the random call sizes are the same on every run.
    std::mt19937 generator(99);
    std::uniform_int_distribution<std::size_t> randomSize(1, 300);
    std::size_t done = 0;
    while (done < x.size())
    {
        // The last call is shortened to what is left; with callSize 0 each call draws a new size
        // from 1 to 300.
        const std::size_t n = std::min(x.size() - done, callSize == 0 ? randomSize(generator) : callSize);
        if (inPlace)
        {
            process(work.data() + done, work.data() + done, n);
            std::copy(work.data() + done, work.data() + done + n, y.data() + done);
        }
        else
            process(x.data() + done, y.data() + done, n);
        done += n;
    }
    return y;
}

// Largest absolute error divided by the largest magnitude of the reference, one figure for the
// whole signal.
double relativeError(const std::vector<float>& y, const std::vector<double>& reference)
{
    double peak = 0.0, error = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i)
    {
        peak = std::max(peak, std::fabs(reference[i]));
        error = std::max(error, std::fabs(static_cast<double>(y[i]) - reference[i]));
    }
    return error / peak;
}

TEST(Convolver, MatchesDirectConvolutionForEveryCallSize)
{
    const std::size_t block = 64;
    // Lengths just around one and two blocks of 64 (63, 64, 65, 127, 128, 129) exercise the
    // partition boundaries.
    const std::size_t lengths[] = {1, 63, 64, 65, 127, 128, 129, 640, 1000};
    const auto x = randomSignal(3000, 1);
    for (std::size_t length : lengths)
    {
        const auto h = randomResponse(length, static_cast<unsigned>(length));
        const auto reference = directConvolution(x, h);
        // Calls of 1, 63, 64 and 65 samples and random sizes cover calls shorter than, equal to
        // and longer than a block.
        for (std::size_t callSize : {std::size_t(1), block - 1, block, block + 1, std::size_t(0)})
            for (bool inPlace : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "length " << length << ", calls of " << callSize
                                                  << (inPlace ? ", in place" : ""));
                fftconvolver::Convolver convolver;
                ASSERT_TRUE(convolver.init(block, h.data(), h.size()));
                const auto y = runInCalls(x, callSize, inPlace,
                                          [&](const float* in, float* out, std::size_t n)
                                          { convolver.process(in, out, n); });
                EXPECT_LT(relativeError(y, reference), 1e-6);
                EXPECT_NEAR(y[0], h[0] * x[0], 1e-6); // no latency
            }
    }
}

TEST(Convolver, InitCases)
{
    fftconvolver::Convolver convolver;

    const float unit[6] = {1, 0, 0, 0, 0, 0};
    // The five trailing zeros are dropped, so the six-sample unit response fits one segment and
    // the output equals the input.
    ASSERT_TRUE(convolver.init(4, unit, 6));
    EXPECT_EQ(convolver.getSegmentCount(), 1u);
    const auto x = randomSignal(37, 3);
    const auto one = runInCalls(
        x, 1, false, [&](const float* in, float* out, std::size_t n) { convolver.process(in, out, n); });
    const auto blocks = runInCalls(
        x, 5, true, [&](const float* in, float* out, std::size_t n) { convolver.process(in, out, n); });
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        EXPECT_NEAR(one[i], x[i], 1e-6);
        EXPECT_NEAR(blocks[i], x[i], 1e-6);
    }

    const auto ten = randomSignal(10, 4);
    // Block 3 rounds up to 4; segments are twice the block, 8 samples, with 8 / 2 + 1 = 5 spectrum
    // bins, and 10 samples need ceil(10 / 4) = 3 segments.
    ASSERT_TRUE(convolver.init(3, ten.data(), ten.size()));
    EXPECT_EQ(convolver.getBlockSize(), 4u);
    EXPECT_EQ(convolver.getSegmentCount(), 3u);
    EXPECT_EQ(convolver.getSegmentSize(), 8u);
    EXPECT_EQ(convolver.getSpectrumSize(), 5u);

    // Every value is below 1e-6 in magnitude, so the whole response is dropped and init still
    // succeeds with no segments.
    const float negligible[4] = {5e-7f, -9e-7f, 0, 1e-7f};
    ASSERT_TRUE(convolver.init(4, negligible, 4));
    EXPECT_EQ(convolver.getSegmentCount(), 0u);
    // Prefilled with 1 so the check proves process writes zeros rather than leaving the buffer as
    // it was.
    std::vector<float> y(16, 1.0f);
    convolver.process(x.data(), y.data(), y.size());
    for (float v : y)
        EXPECT_EQ(v, 0.0f);

    // A block size of 0 fails and leaves the convolver emptied, with no segments and block size 0.
    EXPECT_FALSE(convolver.init(0, ten.data(), ten.size()));
    EXPECT_EQ(convolver.getSegmentCount(), 0u);
    EXPECT_EQ(convolver.getBlockSize(), 0u);
}

// The partition layout expected for one response length: the segment counts of head, near tail and
// far tail, and the far tail's segment size.
struct TwoStageCase
{
    std::size_t responseLength;
    std::size_t headSegments, nearTailSegments, farTailSegments, farTailSegmentSize;
};

TEST(ImprovConv, MatchesDirectConvolutionWithHeadNearAndFarTails)
{
    // The counts agree with a head of up to 32 blocks of 128 (4096 samples), a near tail of up to
    // 32 more, and far-tail blocks of 4096 in segments of 8192. Example: 20000 − 8192 = 11808
    // samples take 3 far-tail segments.
    const TwoStageCase cases[] = {
        {4274, 32, 2, 0, 0},
        {10000, 32, 32, 1, 8192},
        {20000, 32, 32, 3, 8192},
    };
    const auto x = randomSignal(13000, 5);
    for (const auto& c : cases)
    {
        const auto h = randomResponse(c.responseLength, static_cast<unsigned>(c.responseLength));
        const auto reference = directConvolution(x, h);
        for (std::size_t callSize :
             {std::size_t(1), std::size_t(127), std::size_t(128), std::size_t(129), std::size_t(0)})
        {
            SCOPED_TRACE(::testing::Message() << "length " << c.responseLength << ", calls of " << callSize);
            fftconvolver::ImprovConv convolver;
            ASSERT_TRUE(convolver.init(128, 4096, h.data(), h.size()));
            EXPECT_EQ(convolver.getHeadConvolver().getSegmentCount(), c.headSegments);
            EXPECT_EQ(convolver.getHeadConvolver().getSegmentSize(), 256u);
            EXPECT_EQ(convolver.getNearTailConvolver().getSegmentCount(), c.nearTailSegments);
            EXPECT_EQ(convolver.getFarTailConvolver().getSegmentCount(), c.farTailSegments);
            EXPECT_EQ(convolver.getFarTailConvolver().getSegmentSize(), c.farTailSegmentSize);
            EXPECT_EQ(convolver.getTailInputSize(), 4096u);
            // Calls of one sample go in place, as the cabinet uses them.
            const auto y = runInCalls(x, callSize, callSize == 1,
                                      [&](const float* in, float* out, std::size_t n)
                                      { convolver.process(in, out, n); });
            EXPECT_LT(relativeError(y, reference), 1e-6);
            EXPECT_NEAR(y[0], h[0] * x[0], 1e-6); // no latency
        }
    }
}

TEST(ImprovConv, UnitImpulseInPlaceReproducesTheResponse)
{
    const auto h = randomResponse(10000, 11);
    fftconvolver::ImprovConv convolver;
    ASSERT_TRUE(convolver.init(128, 4096, h.data(), h.size()));
    // The tolerance scales with the response's largest magnitude.
    float peak = 0;
    for (float v : h)
        peak = std::max(peak, std::fabs(v));
    // 10100 samples run 100 past the end of the 10000-sample response, where the output must be
    // zero.
    for (std::size_t n = 0; n < 10100; ++n)
    {
        float sample = n == 0 ? 1.0f : 0.0f;
        convolver.process(&sample, &sample, 1);
        const float expected = n < h.size() ? h[n] : 0.0f;
        ASSERT_NEAR(sample, expected, 1e-6 * peak) << "sample " << n;
    }
}

TEST(ImprovConv, InitCases)
{
    const auto h = randomResponse(5000, 12);
    fftconvolver::ImprovConv convolver;
    // A head block longer than the tail block is refused and leaves the convolver silent.
    EXPECT_FALSE(convolver.init(256, 128, h.data(), h.size()));
    // Prefilled with 1 so the check shows the refused convolver writes zeros.
    std::vector<float> y(300, 1.0f);
    convolver.process(y.data(), y.data(), y.size());
    for (float v : y)
        ASSERT_EQ(v, 0.0f);

    // Sizes round up to powers of two; a short response has no tails.
    ASSERT_TRUE(convolver.init(100, 3000, h.data(), 1000));
    EXPECT_EQ(convolver.getHeadBlockSize(), 128u);
    EXPECT_EQ(convolver.getTailBlockSize(), 4096u);
    // Only the first 1000 samples of h are passed as the response.
    EXPECT_EQ(convolver.getTailInputSize(), 0u);

    const float negligible[3] = {1e-7f, 0, -2e-7f};
    // Unlike the refused block sizes, an all-negligible response is accepted; it only leaves the
    // head with no segments.
    EXPECT_TRUE(convolver.init(128, 4096, negligible, 3));
    EXPECT_EQ(convolver.getHeadConvolver().getSegmentCount(), 0u);
}

TEST(ConvolverBuffer, ResizeToTheSameSizeClearsAndKeepsTheArray)
{
    fftconvolver::Buffer<float> buffer(16);
    float* before = buffer.get();
    std::fill(before, before + 16, 3.0f);
    // Resizing to the current size zeroes the 3.0 fill but keeps the same array, as the pointer
    // comparison shows.
    buffer.resize(16);
    EXPECT_EQ(buffer.get(), before);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(buffer[i], 0.0f);
    // Size 0 leaves no array, so get() gives null.
    buffer.resize(0);
    EXPECT_EQ(buffer.get(), nullptr);
}

} // namespace
