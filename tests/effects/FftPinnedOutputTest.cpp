// The transform's outputs are pinned to the bit: any change of the arithmetic, its order or its
// rounding changes these hashes. Regenerate them only for a deliberate change of the results.
#include "effects/RealDftAvx.h"
#include "effects/audiofft.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Values in [-1, 1) with 24 significant bits, from a fixed LCG, the same on every platform.
std::vector<float> lcgSignal(std::size_t n, std::uint32_t seed)
{
    std::vector<float> x(n);
    std::uint32_t state = seed;
    for (auto& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<std::int32_t>(state) >> 8) * (1.0f / 8388608.0f);
    }
    return x;
}

struct Hash
{
    std::uint64_t value = 14695981039346656037ull;
    void add(const std::vector<float>& v)
    {
        for (float f : v)
        {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                value ^= (bits >> (8 * b)) & 0xffu;
                value *= 1099511628211ull;
            }
        }
    }
};

struct PinnedHashes
{
    std::size_t n;
    std::uint64_t forward;
    std::uint64_t inverse;
};

// Forward: a full random block, a random half block followed by zeros (as the convolver transforms)
// and an impulse at sample 1. Inverse: a random spectrum (with nonzero im[0] and im[N/2]) and the
// spectrum of the full block.
void hashTransforms(std::size_t n, std::uint64_t& forwardHash, std::uint64_t& inverseHash)
{
    audiofft::R4Fft fft;
    fft.init(n);
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1), y(n);
    Hash forward, inverse;

    auto full = lcgSignal(n, static_cast<std::uint32_t>(n));
    auto padded = lcgSignal(n, static_cast<std::uint32_t>(n) + 1);
    std::fill(padded.begin() + static_cast<std::ptrdiff_t>(n / 2), padded.end(), 0.0f);
    std::vector<float> impulse(n, 0.0f);
    impulse[1] = 1.0f;
    for (const auto* x : {&padded, &impulse, &full})
    {
        fft.forward(x->data(), re.data(), im.data());
        forward.add(re);
        forward.add(im);
    }

    fft.inverse(y.data(), re.data(), im.data());
    inverse.add(y);
    re = lcgSignal(n / 2 + 1, static_cast<std::uint32_t>(n) + 2);
    im = lcgSignal(n / 2 + 1, static_cast<std::uint32_t>(n) + 3);
    fft.inverse(y.data(), re.data(), im.data());
    inverse.add(y);

    forwardHash = forward.value;
    inverseHash = inverse.value;
}

const PinnedHashes pinned[] = {
    {4, 0x8cd529d7afcc2ffdull, 0x1e173db803f6a776ull},
    {8, 0xe47caebddaf37dffull, 0xc08903a310652a2cull},
    {16, 0xcd7be5f805c4b296ull, 0x89f9e24c2b9a1859ull},
    {32, 0x99c35aeac42a83aeull, 0xcafe52fc3e5e41fbull},
    {64, 0x59e4d6a5dc425aaaull, 0x58b3e3eae6c97017ull},
    {128, 0x86b4005788002e80ull, 0xe9c6b2ece56db690ull},
    {256, 0xa4117718b0abb828ull, 0x25f14c57468ae249ull},
    {512, 0x00ab16216f9e4be2ull, 0x901b45e0714bdadcull},
    {1024, 0x805f903161029e4eull, 0x4093e6a43120b781ull},
    {2048, 0x92cb1e0a9d0dbbe6ull, 0x8ab28bc7e9167abeull},
    {4096, 0x2ae5c7156613995eull, 0xf8d741d78d51cc0aull},
    {8192, 0xd03920644c092aa2ull, 0x0c9b81eb165d7757ull},
};

void expectPinnedHashes()
{
    for (const auto& p : pinned)
    {
        std::uint64_t forward = 0, inverse = 0;
        hashTransforms(p.n, forward, inverse);
        EXPECT_EQ(forward, p.forward) << "forward, N = " << p.n;
        EXPECT_EQ(inverse, p.inverse) << "inverse, N = " << p.n;
    }
}

TEST(R4FftPinnedOutput, ForwardAndInverseKeepTheirBitsForEverySize)
{
    expectPinnedHashes();
}

TEST(R4FftPinnedOutput, PortablePassesKeepTheSameBits)
{
    struct PortableOnly
    {
        PortableOnly() { audiofft::allowAvxPasses(false); }
        ~PortableOnly() { audiofft::allowAvxPasses(true); }
    } portable;
    expectPinnedHashes();
}

} // namespace
