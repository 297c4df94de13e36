#include "engine/MDSVoice.h"

#include "engine/MInstrument.h"
#include "engine/MVoiceSteps.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"
#include "engine/StreamingThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
static_assert(std::atomic_ref<std::int16_t>::is_always_lock_free &&
              std::atomic_ref<float>::is_always_lock_free);

// Reads the block from `position` into the engine's refill scratch, then hands it to the half value
// by value with the relaxed atomic stores the audio thread's reads pair with. Returns the next file
// position.
template <typename Sample>
std::uint64_t readBlockInto(MZone& source, std::uint64_t position, Sample* half, std::int32_t halfLength)
{
    const auto values =
        static_cast<std::size_t>(halfLength) * static_cast<std::size_t>(source.getNumChannels());
    Sample* block = source.getInstrument().getRefillScratch().room<Sample>(values);
    if (block == nullptr)
        return position; // the half keeps what it holds, as a late refill would
    const std::uint64_t next = source.streamRead(position, block);
    for (std::size_t i = 0; i < values; ++i)
        relaxedStore(half[i], block[i]);
    return next;
}
} // namespace

MDSVoice::~MDSVoice()
{
    // Requests never served leave the module's counters with the voice.
    if (const std::int32_t dropped = pendingRefills.load(std::memory_order_acquire); dropped > 0)
        countDiscardedRefills(static_cast<std::uint64_t>(dropped));
}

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
    bool complete = true;
    for (int half = 0; half < 2; ++half)
    {
        if (int16)
            int16Halves[half].reset(static_cast<std::int16_t*>(std::calloc(values, sizeof(std::int16_t))));
        else
            floatHalves[half].reset(static_cast<float*>(std::calloc(values, sizeof(float))));
        complete = complete && (int16Halves[half] != nullptr || floatHalves[half] != nullptr);
    }
    if (!complete)
    {
        // Both halves or none: a refill writes either.
        for (int half = 0; half < 2; ++half)
        {
            floatHalves[half].reset();
            int16Halves[half].reset();
        }
    }
}

void MDSVoice::requestRefill(int half)
{
    // The half is published before the count, so a service that sees the request reads its half.
    requestedHalf.store(half, std::memory_order_release);
    countRefillRequest();
    pendingRefills.fetch_add(1, std::memory_order_acq_rel);
    passRequestOn(instrument);
}

void MDSVoice::passRequestOn(const MInstrument* engine)
{
    if (engine != nullptr && engine->servesRefillsInStep())
        serviceStream();
    else
        signalStreamThread();
}

bool MDSVoice::canRefillFrom(const MZone& source) const
{
    // A zone built with other stream settings than the pool would write past the halves.
    if (!source.isStreamingZone() || source.getStreamBufferLength() != halfLength)
        return false;
    return source.uses16BitSamples() ? hasInt16Halves() : hasFloatHalves();
}

void MDSVoice::refillHalf(int half)
{
    MZone& source = *relaxedLoad(zone);
    if (int16Halves[half] != nullptr)
        nextFilePosition = readBlockInto(source, nextFilePosition, int16Halves[half].get(), halfLength);
    else
        nextFilePosition = readBlockInto(source, nextFilePosition, floatHalves[half].get(), halfLength);
}

bool MDSVoice::serviceStream()
{
    std::lock_guard<std::mutex> lock(voiceMutex);
    if (pendingRefills.load(std::memory_order_acquire) <= 0)
        return false;
    const MZone* source = relaxedLoad(zone);
    if (source == nullptr)
        return false;

    RefillObserver* observer = getRefillObserver();
    std::chrono::steady_clock::time_point started;
    if (observer != nullptr)
    {
        observer->refillStarting(*this);
        started = std::chrono::steady_clock::now();
    }
    if (canRefillFrom(*source))
    {
        const std::int32_t half = requestedHalf.load(std::memory_order_acquire);
        if (half < 0)
        {
            refillHalf(0);
            refillHalf(1);
        }
        else
        {
            refillHalf(half & 1);
        }
    }
    if (observer != nullptr)
    {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        observer->refillFinished(*this,
                                 static_cast<std::uint64_t>(
                                     std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
    }
    // Counted first: whoever sees the request gone also sees it counted.
    countRefillService();
    // Release: the voice's acquire of the count makes the refilled half visible to it.
    pendingRefills.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

void MDSVoice::dropPendingRefills()
{
    std::lock_guard<std::mutex> lock(voiceMutex);
    const std::int32_t dropped = pendingRefills.exchange(0, std::memory_order_acq_rel);
    if (dropped > 0)
        countDiscardedRefills(static_cast<std::uint64_t>(dropped));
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
    // Requests of the previous note that were never served are void now.
    if (const std::int32_t dropped = pendingRefills.exchange(0, std::memory_order_acq_rel); dropped > 0)
        countDiscardedRefills(static_cast<std::uint64_t>(dropped));
    streamPosition = 0.0;
    currentHalf = -1;
    const MZoneParams& z = newZone->params;
    nextFilePosition = z.start + static_cast<std::uint64_t>(length < 0 ? 0 : length);
    if (relaxedLoad(z.loopMode) >= 2 && nextFilePosition > z.loopEnd && z.loopEnd > z.loopStart)
        nextFilePosition = z.loopStart + (nextFilePosition - z.loopEnd) % (z.loopEnd - z.loopStart);
    // The refill service reads the zone: it is set before the request is posted.
    relaxedStore(zone, newZone);
    requestedHalf.store(-1, std::memory_order_relaxed);
    countRefillRequest();
    pendingRefills.store(1, std::memory_order_release);
    lock.unlock();
    passRequestOn(&engine);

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
    if (streamBufferLength < 2)
    {
        left = right = 0.0f;
        return;
    }
    MVoice::getInterpolatedFrame(streamPosition, left, right);
    streamPosition = nextStreamPosition(streamPosition, rate);
    if (const std::int32_t half = halfAt(streamPosition); half != currentHalf)
        enterHalf(half);
}

[[gnu::always_inline]] inline double MDSVoice::nextStreamPosition(double from, double rate)
{
    const double next = from + rate;
    return next >= 0.0 && next < maxFramePosition ? next : 0.0;
}

[[gnu::always_inline]] inline std::int32_t MDSVoice::halfAt(double at) const
{
    const std::int32_t length = streamBufferLength;
    if (at < length)
        return currentHalf;
    const auto block = static_cast<std::int64_t>((at - length) / length);
    return static_cast<std::int32_t>(block % 2);
}

double MDSVoice::lastPositionInCurrentHalf() const
{
    const std::int32_t length = streamBufferLength;
    if (streamPosition < length || halfAt(streamPosition) != currentHalf)
        return streamPosition;
    const auto block = static_cast<std::int64_t>((streamPosition - length) / length);
    // The block's last frame, kept only where halfAt's rounding puts it in the block.
    const double last = static_cast<double>(length) * static_cast<double>(block + 2) - 1.0;
    if (!(last >= streamPosition && last < maxFramePosition) ||
        static_cast<std::int64_t>((last - length) / length) != block)
        return streamPosition;
    return last;
}

void MDSVoice::enterHalf(std::int32_t half)
{
    getFrame(static_cast<std::uint64_t>(streamBufferLength - 1), lastLeft, lastRight, false);
    // A refill still pending here has not reached the half being entered: it plays what it holds.
    // The acquire also makes every finished refill visible before its half is read.
    if (pendingRefills.load(std::memory_order_acquire) > 0)
        countLateHalf();
    if (currentHalf != -1)
        requestRefill(currentHalf);
    currentHalf = half;
}

int MDSVoice::renderRun(float* left, float* right, int count, const MVoiceRunPitch& pitch)
{
    if (count < 1 || !relaxedLoad(active))
        return 0;
    // As MVoice::renderRun, with the stream position as one more chain. The half is entered after the
    // frames are read, as the sample by sample render enters it after its sample's frame.
    RunSteps run(count);
    stepRunState(run, pitch);
    double streamFrame[maxRunLength];
    double streamAfter = streamPosition;
    const std::int32_t nextHalf = stepStreamRun(run, streamFrame, streamAfter);
    const int rendered = run.rendered();
    streamFramesOfRun(streamFrame, rendered, left, right);
    applyRunGains(run, left, right, rendered);
    takeRunState(run);
    streamPosition = streamAfter;
    if (nextHalf != currentHalf)
        enterHalf(nextHalf);
    return rendered;
}

std::int32_t MDSVoice::stepStreamRun(RunSteps& run, double* streamFrame, double& streamAfter) const
{
    const std::int32_t length = streamBufferLength;
    const double runStart = streamPosition;
    const double lastInHalf = lastPositionInCurrentHalf();
    // In the head or in the current half's block: a position nextStreamPosition keeps as it is.
    const auto staysInHalf = [&](double at)
    { return at < length ? at >= 0.0 : at >= runStart && at <= lastInHalf; };
    double at = streamPosition;
    for (int k = 0; k < run.steps; ++k)
    {
        streamFrame[k] = at;
        const double stepRate = k == 0 ? rate : run.rate[k - 1];
        if (const double next = at + stepRate; staysInHalf(next))
        {
            at = next;
            continue;
        }
        at = nextStreamPosition(at, stepRate);
        if (staysInHalf(at))
            continue;
        if (const std::int32_t half = halfAt(at); half != currentHalf)
        {
            run.cutAfter(k);
            streamAfter = at;
            return half;
        }
    }
    streamAfter = at;
    return currentHalf;
}

void MDSVoice::streamFramesOfRun(const double* at, int count, float* left, float* right)
{
    using namespace voice_steps;
    const std::int32_t length = streamBufferLength;
    const std::int32_t mode = interpolationMode;
    // Frames inside the head or the current half, away from its ends, are read straight from memory,
    // as in-memory voices read theirs. A half is read so only while no refill can be writing it: none
    // is pending, or the one pending is for the other half (the acquire shows every earlier one
    // whole, and only this thread asks for more). The head never changes while the voice plays.
    const std::int32_t half = currentHalf;
    const auto atRestNow = [this, half]
    {
        const std::int32_t pending = pendingRefills.load(std::memory_order_acquire);
        return pending == 0 || (pending == 1 && requestedHalf.load(std::memory_order_acquire) == 1 - half);
    };
    const bool atRest = half < 0 || atRestNow();
    double inHalf[maxRunLength];
    const auto readInside = [&](int first, int n)
    {
        const auto read = [&](const auto& memory)
        { framesOfRun(memory, inHalf + first, n, mode, left + first, right + first); };
        const auto stride = static_cast<std::uint64_t>(isMono ? 1 : 2);
        const auto lastFrame = static_cast<std::uint64_t>(halfLength - 1);
        if (half < 0)
            withZoneMemory(*zone, read);
        else if (const std::int16_t* values = int16Halves[half].get(); values != nullptr)
            read(FrameMemory<std::int16_t>{values, stride, lastFrame});
        else if (const float* floats = floatHalves[half].get(); floats != nullptr)
            read(FrameMemory<float>{floats, stride, lastFrame});
    };
    // The position in its block has the same index and fraction as the stream position (the block's
    // start is a whole frame, so the difference is exact). Read straight from memory: a position whose
    // window of four frames lies inside the block.
    const auto windowInBlock = [length](double inBlock) { return inBlock >= 1.0 && inBlock < length - 2.0; };
    double blockStart = -static_cast<double>(length); // of the last position's block
    int k = 0;
    while (k < count)
    {
        int end = k;
        for (; end < count && atRest; ++end)
        {
            double inBlock = at[end] - blockStart;
            if (!windowInBlock(inBlock))
            {
                const auto whole = static_cast<std::int64_t>(at[end]);
                blockStart = static_cast<double>(whole - whole % length);
                inBlock = at[end] - blockStart;
                if (!windowInBlock(inBlock))
                    break; // the window reaches the frame before the block or the next half
            }
            inHalf[end] = inBlock;
        }
        if (end > k)
        {
            std::fill(left + k, left + end, 0.0f); // silence where there is no memory
            std::fill(right + k, right + end, 0.0f);
            readInside(k, end - k);
            k = end;
            continue;
        }
        left[k] = right[k] = 0.0f;
        MVoice::getInterpolatedFrame(at[k], left[k], right[k]);
        ++k;
    }
}

void MDSVoice::getFrame(std::uint64_t index, float& left, float& right, bool fromNextHalf)
{
    std::int32_t half = currentHalf;
    if (fromNextHalf)
    {
        half = half == 0 ? 1 : 0;
        // The next half's first frames are read before the voice enters it: see its refill first.
        (void)pendingRefills.load(std::memory_order_acquire);
    }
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
    // A block holds the sample's own channels per frame. The streaming thread may be refilling this
    // half (a late refill, or the next half's first frames read ahead): each value is read whole, as
    // the refill writes it, and the half plays whatever it holds.
    const std::size_t at = static_cast<std::size_t>(index) * (isMono ? 1 : 2);
    if (const std::int16_t* values = int16Halves[half].get(); values != nullptr)
    {
        left = static_cast<float>(relaxedLoad(values[at])) * (1.0f / 32768.0f);
        right = isMono ? left : static_cast<float>(relaxedLoad(values[at + 1])) * (1.0f / 32768.0f);
    }
    else if (const float* floats = floatHalves[half].get(); floats != nullptr)
    {
        left = relaxedLoad(floats[at]);
        right = isMono ? left : relaxedLoad(floats[at + 1]);
    }
    else
    {
        left = right = 0.0f;
    }
}
