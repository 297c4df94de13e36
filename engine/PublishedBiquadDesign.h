#pragma once

#include "effects/MBiquadSection.h"

#include <atomic>
#include <cstdint>

// Hands whole biquad designs (the five coefficients) from any number of writer threads to the audio
// thread without a lock and without tearing. Writers compute a design locally and publish it into a
// free slot of a small ring guarded by a per-slot sequence number; the audio thread takes the latest
// design and ignores one that is being overwritten while it reads (it keeps its previous design and
// picks the new one up on its next call).
class PublishedBiquadDesign
{
public:
    // Any thread, the audio thread included; never blocks on the reader.
    void publish(const MBiquadSection& design);

    // Audio thread. When a design newer than the one last taken is available, copies its
    // coefficients into `section` (history untouched) and returns true.
    bool takeLatest(MBiquadSection& section);

private:
    struct Slot
    {
        std::atomic<std::uint32_t> sequence{0}; // odd while a writer fills the slot
        float coefficients[5]{};
    };
    static constexpr std::uint32_t slotCount = 8;

    Slot slots[slotCount];
    std::atomic<std::uint32_t> nextSlot{0};
    std::atomic<std::uint32_t> nextVersion{1};
    // Version in the high 32 bits, slot in the low: the most recent design published.
    std::atomic<std::uint64_t> latest{0};
    // Audio thread only.
    std::uint32_t takenVersion = 0;
};
