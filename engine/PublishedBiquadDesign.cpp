/*
 * A writer claims a slot by making its sequence odd, writes the five coefficients, makes the
 * sequence even again, then raises latest to its version. The reader copies the slot named by
 * latest and keeps the copy only if the slot's even sequence did not change during the copy.
 */
#include "engine/PublishedBiquadDesign.h"

#include "engine/RelaxedAccess.h"

void PublishedBiquadDesign::publish(const MBiquadSection& design)
{
    // Claim a slot no other writer is filling.
    std::uint32_t index = 0;
    std::uint32_t sequence = 0;
    for (;;)
    {
        // Writers step round the ring and skip any slot whose odd sequence shows another writer
        // filling it.
        index = nextSlot.fetch_add(1, std::memory_order_relaxed) % slotCount;
        sequence = slots[index].sequence.load(std::memory_order_relaxed);
        if ((sequence & 1u) == 0 &&
            slots[index].sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_acquire))
            break;
    }
    // Keeps the coefficient stores after the odd sequence, so a reader that sees new coefficients
    // also sees a changed sequence.
    std::atomic_thread_fence(std::memory_order_release);

    Slot& slot = slots[index];
    const float values[5] = {design.b0, design.b1, design.b2, design.a1, design.a2};
    for (int i = 0; i < 5; ++i)
        relaxedStore(slot.coefficients[i], values[i]);
    slot.sequence.store(sequence + 2, std::memory_order_release);

    // Only a newer version replaces the published one, whatever order concurrent writers finish in.
    const std::uint64_t version = nextVersion.fetch_add(1, std::memory_order_relaxed);
    // Version 3 in slot 5 packs to 0x0000000300000005; a writer that finds a higher version
    // already published leaves it.
    const std::uint64_t mine = (version << 32) | index;
    std::uint64_t current = latest.load(std::memory_order_relaxed);
    while ((current >> 32) < version &&
           !latest.compare_exchange_weak(current, mine, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

bool PublishedBiquadDesign::takeLatest(MBiquadSection& section)
{
    const std::uint64_t current = latest.load(std::memory_order_acquire);
    const auto version = static_cast<std::uint32_t>(current >> 32);
    // latest and takenVersion both start at version 0, so nothing is taken before the first
    // publish.
    if (version == takenVersion)
        return false;

    const Slot& slot = slots[current & 0xFFFFFFFFu];
    const std::uint32_t before = slot.sequence.load(std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;
    float values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = relaxedLoad(slot.coefficients[i]);
    std::atomic_thread_fence(std::memory_order_acquire);
    // The sequence changed because a writer reused the slot during the copy, so the previous
    // design is kept.
    if (slot.sequence.load(std::memory_order_relaxed) != before)
        return false;

    section.b0 = values[0];
    section.b1 = values[1];
    section.b2 = values[2];
    section.a1 = values[3];
    section.a2 = values[4];
    takenVersion = version;
    return true;
}
