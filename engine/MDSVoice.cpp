#include "engine/MDSVoice.h"

#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"
#include "engine/StreamingThread.h"

#include <cmath>

void MDSVoice::allocateStreamBuffers(const MInstrument& instrument)
{
    const std::int32_t length = relaxedLoad(instrument.params.streamBufferLength);
    const bool int16 = relaxedLoad(instrument.params.stream16Bit) != 0;
    for (int half = 0; half < 2; ++half)
    {
        floatHalves[half].reset();
        int16Halves[half].reset();
    }
    halfLength = length < 1 ? 0 : length;
    if (halfLength == 0)
        return;

    const auto values = static_cast<std::size_t>(halfLength) * 2;
    for (int half = 0; half < 2; ++half)
    {
        if (int16)
            int16Halves[half] = std::make_unique<std::int16_t[]>(values);
        else
            floatHalves[half] = std::make_unique<float[]>(values);
    }
}

void MDSVoice::requestRefill(int half)
{
    pendingRefills.fetch_add(1, std::memory_order_acq_rel);
    requestedHalf.store(half, std::memory_order_release);
    signalStreamThread();
}

bool MDSVoice::startNote(MZone* newZone, std::uint8_t newNote, std::uint8_t velocity, std::uint8_t tag)
{
    if (newZone == nullptr)
        return false;
    if (relaxedLoad(queued) || relaxedLoad(active))
        return MVoice::startNote(newZone, newNote, velocity, tag);

    std::unique_lock<std::mutex> lock(voiceMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        // A refill for the previous note is running: keep the note queued on this idle voice.
        relaxedStore(queued, true);
        return MVoice::startNote(newZone, newNote, velocity, tag);
    }

    const MInstrument& engine = newZone->getInstrument();
    const std::int32_t length = relaxedLoad(engine.params.streamBufferLength);
    pendingRefills.store(0, std::memory_order_relaxed);
    streamPosition = 0.0;
    currentHalf = -1;
    const MZoneParams& z = newZone->params;
    nextFilePosition = z.start + static_cast<std::uint64_t>(length < 0 ? 0 : length);
    if (relaxedLoad(z.loopMode) >= 2 && nextFilePosition > z.loopEnd && z.loopEnd > z.loopStart)
        nextFilePosition = z.loopStart + (nextFilePosition - z.loopEnd) % (z.loopEnd - z.loopStart);
    // The refill service reads the zone: it is set before the request is posted.
    relaxedStore(zone, newZone);
    requestedHalf.store(-1, std::memory_order_relaxed);
    pendingRefills.store(1, std::memory_order_release);
    signalStreamThread();
    lock.unlock();

    const bool started = MVoice::startNote(newZone, newNote, velocity, tag);
    // The halves hold what the pool was built with; a different in-use length would index past them.
    if (streamBufferLength != halfLength)
        streamBufferLength = halfLength;
    return started;
}

bool MDSVoice::renderNextSample(float& left, float& right)
{
    if (!relaxedLoad(active) && relaxedLoad(queued))
    {
        if (MZone* deferred = relaxedLoad(queuedZone); deferred != nullptr)
        {
            relaxedStore(queued, false);
            startNote(deferred, queuedNote, queuedVelocity, queuedChannelTag);
        }
    }
    return MVoice::renderNextSample(left, right);
}

void MDSVoice::getInterpolatedFrame(double /*framePosition*/, float& left, float& right)
{
    const std::int32_t length = streamBufferLength;
    if (length < 2)
    {
        left = right = 0.0f;
        return;
    }
    MVoice::getInterpolatedFrame(streamPosition, left, right);
    streamPosition += rate;
    if (!std::isfinite(streamPosition) || streamPosition < 0.0)
        streamPosition = 0.0;

    if (streamPosition >= length)
    {
        const auto block = static_cast<std::int64_t>((streamPosition - length) / length);
        const auto half = static_cast<std::int32_t>(block % 2);
        if (half != currentHalf)
        {
            getFrame(static_cast<std::uint64_t>(length - 1), lastLeft, lastRight, false);
            if (currentHalf != -1)
                requestRefill(currentHalf);
            currentHalf = half;
        }
    }
}

void MDSVoice::getFrame(std::uint64_t index, float& left, float& right, bool fromNextHalf)
{
    std::int32_t half = currentHalf;
    if (fromNextHalf)
        half = half == 0 ? 1 : 0;
    if (half < 0)
    {
        zone->getFrame(index, left, right);
        return;
    }
    if (halfLength < 1 || index >= static_cast<std::uint64_t>(halfLength))
    {
        left = right = 0.0f;
        return;
    }
    // A block holds the sample's own channels per frame.
    const std::size_t at = static_cast<std::size_t>(index) * (isMono ? 1 : 2);
    if (const std::int16_t* values = int16Halves[half].get(); values != nullptr)
    {
        left = static_cast<float>(values[at]) * (1.0f / 32768.0f);
        right = isMono ? left : static_cast<float>(values[at + 1]) * (1.0f / 32768.0f);
    }
    else if (const float* floats = floatHalves[half].get(); floats != nullptr)
    {
        left = floats[at];
        right = isMono ? left : floats[at + 1];
    }
    else
    {
        left = right = 0.0f;
    }
}
