#pragma once

#include "effects/FiniteOrZero.h"

#include <cstdint>
#include <memory>

// Circular float buffer with a linearly interpolated fractional read, for the chorus.
class MDelayLine
{
public:
    // Not on the audio thread: frees the data and allocates n zeroed samples; writeIndex stays.
    void resize(std::int32_t n);
    // Processing suspended.
    void clear();
    // Not on the audio thread: frees the data; the line then reads and writes nothing.
    void release();
    // Audio thread: the sample `delay` samples back from writeIndex, interpolated linearly
    // (a delay of 1 is the last sample written). Any delay wraps around the line.
    float readFractional(float delay) const;
    // Audio thread: writes one sample at writeIndex (first brought into range) and advances it. A
    // value that is not finite is written as 0: it would circulate in the line for good.
    void write(float value)
    {
        if (length <= 0)
            return;
        writeIndex %= length;
        data[writeIndex] = finiteOrZero(value);
        writeIndex = (writeIndex + 1) % length;
    }

    std::int32_t writeIndex = 0;
    std::int32_t length = 0;
    std::unique_ptr<float[]> data;
};
