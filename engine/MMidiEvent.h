#pragma once

#include <cstdint>

// One queued MIDI event: status high nibble OR channel, two data bytes, and the sample of the next
// rendered block at which it acts.
struct MMidiEvent
{
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t sampleOffset;
};
