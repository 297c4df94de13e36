#include "engine/MLFO.h"

#include <cmath>

static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<const float*>::is_always_lock_free);

namespace
{
using WaveTable = float[MLFO::tableLength];

struct WaveTables
{
    WaveTable shapes[MLFO::shapeCount];
};

// 0 rising to 1 at entry 64, 0 at 128, -1 at 192, back to 0 at the guard.
void fillTriangle(WaveTable& table)
{
    for (int k = 0; k < 64; ++k)
    {
        table[k] = static_cast<float>(k) / 64.0f;
        table[64 + k] = static_cast<float>(64 - k) / 64.0f;
        table[128 + k] = static_cast<float>(-k) / 64.0f;
        table[192 + k] = static_cast<float>(k - 64) / 64.0f;
    }
    table[256] = 0.0f;
}

// The angle is formed in single precision, the sine taken in double. The guard entry is computed like
// the others, so it is the sine of the single-precision 2 pi (about 1.7e-7), not 0.
void fillSine(WaveTable& table)
{
    const auto twoPi = static_cast<float>(4.0 * std::atan(1.0) * 2.0);
    for (int i = 0; i < MLFO::tableLength; ++i)
    {
        const float angle = static_cast<float>(i) / 256.0f * twoPi;
        table[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
    }
}

// -1 at entry 0 rising to 1 at entry 255; the guard returns to -1, so the last entry falls.
void fillSaw(WaveTable& table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<float>(i) / 255.0f * 2.0f - 1.0f;
    table[256] = -1.0f;
}

void fillSquare(WaveTable& table)
{
    for (int i = 0; i < 128; ++i)
    {
        table[i] = 1.0f;
        table[128 + i] = -1.0f;
    }
    table[256] = 1.0f;
}

// Exponential rise from -1 to about 1 at entry 128 and the mirrored fall. The exponent is formed in
// single precision and e - 1 is a single-precision constant; the rest is double.
void fillExponent(WaveTable& table)
{
    const auto eMinusOne = static_cast<double>(static_cast<float>(std::exp(1.0) - 1.0));
    auto curve = [eMinusOne](int steps)
    {
        const float x = static_cast<float>(steps) / 128.0f;
        return static_cast<float>(2.0 * (std::exp(static_cast<double>(x)) - 1.0) / eMinusOne - 1.0);
    };
    for (int k = 0; k < 128; ++k)
    {
        table[k] = curve(k);
        table[128 + k] = curve(128 - k);
    }
    table[256] = -1.0f;
}

const WaveTables& waveTables()
{
    static const WaveTables tables = []
    {
        WaveTables built{};
        fillTriangle(built.shapes[MLFO::triangle]);
        fillSine(built.shapes[MLFO::sine]);
        fillSaw(built.shapes[MLFO::saw]);
        fillSquare(built.shapes[MLFO::square]);
        fillExponent(built.shapes[MLFO::exponent]);
        return built;
    }();
    return tables;
}

// Truncates toward zero to 64 bits and keeps the low 32. NaN, the infinities and values beyond the
// 64-bit range have no truncation; they give 0.
std::uint32_t truncatedModulo32(float value)
{
    constexpr float twoTo63 = 9223372036854775808.0f;
    if (!(std::fabs(value) < twoTo63))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}
} // namespace

MLFO::MLFO() : sampleRate(44100.0f), phase(0), increment(0), currentTable(waveTable(triangle))
{
    setFrequency(3.0f);
}

const float* MLFO::waveTable(std::int32_t shape)
{
    if (shape < 0 || shape >= shapeCount)
        return nullptr;
    return waveTables().shapes[shape];
}

void MLFO::setWaveform(std::int32_t shape)
{
    if (const float* table = waveTable(shape))
        currentTable.store(table, std::memory_order_relaxed);
}

void MLFO::setSampleRate(float rate)
{
    sampleRate.store(rate <= 0.0f ? 44100.0f : rate, std::memory_order_relaxed);
}

void MLFO::setFrequency(float hz)
{
    const float entriesPerSample = hz * 256.0f / sampleRate.load(std::memory_order_relaxed);
    increment.store(truncatedModulo32(entriesPerSample * 16777216.0f), std::memory_order_relaxed);
}
