#pragma once

#include <atomic>
#include <cstdint>

// Table-lookup low-frequency oscillator: one period of a wave table read with a 32-bit phase in 8.24
// fixed point (the top 8 bits index the table, the low 24 bits interpolate linearly to the next
// entry). The engine steps it once per output sample on the audio thread; its settings change on
// whichever thread changes an instrument setting, without a lock.
//
// Every shape has its own 257-entry table, built once per process: entries 0..255 hold one period,
// entry 256 is the guard read when interpolating after entry 255. Choosing a shape switches to its
// table in one store, so a concurrent change never leaves a mixture of two shapes behind.
class MLFO
{
public:
    static constexpr int tableLength = 257;
    static constexpr int shapeCount = 5;

    // Wave shapes in the order of the instrument's `lfoShape` setting.
    enum Shape : std::int32_t
    {
        triangle = 0,
        sine = 1,
        saw = 2,
        square = 3,
        exponent = 4
    };

    // Any thread (the engine's constructor). Sample rate 44100, phase 0, triangle, 3 Hz.
    MLFO();
    // Any thread, once nothing steps the oscillator any more.
    virtual ~MLFO() = default;

    MLFO(const MLFO&) = delete;
    MLFO& operator=(const MLFO&) = delete;

    // Any thread. Switches to the table of `shape`; values outside 0..4 leave the current table. The
    // phase continues from where it is.
    void setWaveform(std::int32_t shape);

    // Any thread. Stores the rate the next setFrequency computes for; 0 or less stores 44100. The
    // increment is not recomputed.
    void setSampleRate(float rate);

    // Any thread. increment = hz x 256 / rate x 2^24 in single precision, truncated toward zero to a
    // 64-bit integer and kept modulo 2^32, so a negative frequency runs the table backwards. A result
    // that is not finite or does not fit 64 bits (a damaged rate setting) stores 0: the oscillator
    // stands still. The phase continues from where it is.
    void setFrequency(float hz);

    // Audio thread. Value at the current phase, then one step: the first call after construction
    // returns the first table entry. Allocates nothing.
    float getNextSample()
    {
        const float* table = currentTable.load(std::memory_order_relaxed);
        const std::uint32_t p = phase;
        phase = p + increment.load(std::memory_order_relaxed);
        const std::uint32_t index = p >> 24;
        const float fraction = static_cast<float>(p & 0xFFFFFFu) * (1.0f / 16777216.0f);
        return (1.0f - fraction) * table[index] + fraction * table[index + 1];
    }

    // Any thread. Current settings, for the engine's owner and for tests.
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    std::uint32_t getIncrement() const { return increment.load(std::memory_order_relaxed); }
    // Audio thread (or while nothing steps the oscillator).
    std::uint32_t getPhase() const { return phase; }

    // Any thread. The table of `shape` (0..4), tableLength entries; nullptr for other values.
    static const float* waveTable(std::int32_t shape);

private:
    std::atomic<float> sampleRate;
    std::uint32_t phase;
    std::atomic<std::uint32_t> increment;
    std::atomic<const float*> currentTable;
};
