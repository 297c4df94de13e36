// The MIDI event queue, its drain and per-event processing, and the controller map.

#include "engine/EngineMaths.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/RelaxedAccess.h"
#include "platform/EngineClock.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr std::uint8_t noteOff = 0x80;
constexpr std::uint8_t noteOn = 0x90;
constexpr std::uint8_t keyPressure = 0xA0;
constexpr std::uint8_t controllerChange = 0xB0;
constexpr std::uint8_t programChange = 0xC0;
constexpr std::uint8_t pitchWheel = 0xE0;

constexpr std::int32_t modSourceController = 1;
constexpr std::int32_t modSourceKeyPressure = 2;

// A note-on with velocity 0 counts as a release, like a note-off.
bool isNoteRelease(const MMidiEvent& event)
{
    const auto type = static_cast<std::uint8_t>(event.status & 0xF0);
    return type == noteOff || (type == noteOn && event.data2 == 0);
}

// Offset of an event queued with -1: elapsed milliseconds divided by the rate in Hz, as the queue
// has always computed it. A quotient that is not finite or does not fit (a clock that jumped, a rate
// of 0) counts as 0.
std::int32_t offsetForUntimedEvent(double nowMs, double lastDrainMs, float rate)
{
    // Milliseconds are divided by a rate in hertz, so typical values come out tiny: 500 ms at
    // 44100 gives about 0.011, which truncates to 0.
    const double quotient = (nowMs - lastDrainMs) / static_cast<double>(rate);
    if (!std::isfinite(quotient) || quotient < 0.0 ||
        quotient >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return static_cast<std::int32_t>(quotient);
}
} // namespace

// The reserved capacity bounds the queue, because queueMidiEvent drops events once it is full
// instead of growing it.
std::vector<MMidiEvent> MInstrument::makeEventBuffer()
{
    std::vector<MMidiEvent> buffer;
    buffer.reserve(eventQueueCapacity);
    return buffer;
}

void MInstrument::queueMidiEvent(std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                                 std::uint8_t data2, std::int32_t sampleOffset)
{
    // Hosts do send data bytes above 127; they would index the 128-entry tables out of bounds.
    const auto fullStatus = static_cast<std::uint8_t>((status & 0xF0) | (channel & 0x0F));
    if (fullStatus < 0x80)
        return;
    if (sampleOffset == -1)
        sampleOffset =
            offsetForUntimedEvent(platform::engineTimeMs(), relaxedLoad(lastDrainTime), getSampleRate());

    const MMidiEvent event{fullStatus, static_cast<std::uint8_t>(data1 & 0x7F),
                           static_cast<std::uint8_t>(data2 & 0x7F), sampleOffset};
    std::lock_guard<std::mutex> lock(eventMutex);
    // An event that arrives while the queue is full is dropped, so the push never reallocates
    // under the lock.
    if (eventQueue.size() < eventQueue.capacity())
        eventQueue.push_back(event);
}

// Splits a raw status byte into its type and channel nibbles for queueMidiEvent.
void MInstrument::queueMidiMessage(std::uint8_t statusByte, std::uint8_t data1, std::uint8_t data2,
                                   std::int32_t sampleOffset)
{
    queueMidiEvent(static_cast<std::uint8_t>(statusByte & 0xF0), static_cast<std::uint8_t>(statusByte & 0x0F),
                   data1, data2, sampleOffset);
}

// Queues value 0 on channel 0 for every controller not in the list below; the listed ones keep
// their values. 121 is excluded because applyController answers 121 by calling this again. The
// queued 64, 120 and 123 still release the pedal and kill voices when processed.
void MInstrument::resetControllers()
{
    for (int c = 0; c < midiTableSize; ++c)
    {
        switch (c)
        {
        case 6:
        case 7:
        case 8:
        case 10:
        case 11:
        case 40:
        case 43:
        case 72:
        case 73:
        case 74:
        case 75:
        case 76:
        case 89:
        case 91:
        case 121:
            continue;
        default:
            queueMidiEvent(controllerChange, 0, static_cast<std::uint8_t>(c), 0, -1);
        }
    }
}

// Called for each sample of a block. Sample index 0 takes the queued events, and an event runs
// once the current sample reaches its offset. On the last sample every remaining event is due.
void MInstrument::processEvents(std::uint32_t sampleIndex, bool lastSample)
{
    if (sampleIndex == 0)
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        relaxedStore(lastDrainTime, platform::engineTimeMs());
        if (drainBuffer.empty())
        {
            // Trading the two vectors keeps both reserved capacities.
            std::swap(eventQueue, drainBuffer);
        }
        else
        {
            // Events the last block could not process (the active-group list was busy) come first,
            // due at once; the new events follow within the reserved capacity.
            drainBuffer.erase(drainBuffer.begin(), drainBuffer.begin() + drainIndex);
            for (MMidiEvent& event : drainBuffer)
                event.sampleOffset = 0;
            for (const MMidiEvent& event : eventQueue)
                if (drainBuffer.size() < drainBuffer.capacity())
                    drainBuffer.push_back(event);
            eventQueue.clear();
        }
        drainIndex = 0;
    }
    if (drainBuffer.empty())
        return;

    // The count is taken once; processEvent adds no events to drainBuffer.
    const auto count = static_cast<std::int32_t>(drainBuffer.size());
    while (drainIndex < count)
    {
        const MMidiEvent& event = drainBuffer[static_cast<std::size_t>(drainIndex)];
        if (static_cast<std::uint32_t>(event.sampleOffset) > sampleIndex && !lastSample)
            return;
        // While another thread holds the active-group list the event waits for the next sample (the
        // next block when this is the last one); the audio thread never waits for the list.
        if (!processEvent(event))
            return;
        ++drainIndex;
    }
    // Clearing after a full drain lets the next block swap vectors again instead of merging them.
    drainBuffer.clear();
    drainIndex = 0;
}

// Returns false without touching anything when the active-group list is busy, so the caller
// retries the same event. The controller value is stored before switching so that controller-range
// groups see the new value.
bool MInstrument::processEvent(const MMidiEvent& event)
{
    // Switching and the pass over the active groups hold the active-group list.
    std::unique_lock<ActiveGroupList> groupsLock(activeGroups, std::try_to_lock);
    if (!groupsLock.owns_lock())
        return false;

    const auto type = static_cast<std::uint8_t>(event.status & 0xF0);
    if (type == controllerChange)
        relaxedStore(controllerValues[event.data1], event.data2);

    const int changes = updateGroupSwitches(event);

    const bool release = isNoteRelease(event);
    const bool start = type == noteOn && event.data2 > 0;
    for (MGroup* group : activeGroups)
    {
        const bool releaseTrigger = relaxedLoad(group->params.releaseTrigger) != 0;
        if (start)
        {
            if (!releaseTrigger)
                dispatchNoteOn(group, event);
            // Velocity and time are recorded inside the group loop, so only when at least one
            // group is active; playReleaseTriggers reads them later.
            noteVelocities[event.data1] = event.data2;
            noteOnTimes[event.data1] = platform::engineTimeMs();
        }
        else if (release && releaseTrigger)
        {
            playReleaseTriggers(group, event);
        }
    }
    // The list is released before the notifications are sent, so listeners never run while it is
    // held.
    groupsLock.unlock();
    for (int i = 0; i < changes; ++i)
        notifyActiveGroupsChanged();

    if (release)
    {
        // The tag is the channel plus one, which matches the tag dispatchNoteOn gives to voices of
        // channel-switched groups.
        releaseNote(event.data1, static_cast<std::uint8_t>((event.status & 0x0F) + 1));
        return true;
    }
    switch (type)
    {
    case keyPressure:
        if (relaxedLoad(params.modSource) == modSourceKeyPressure)
            relaxedStore(params.lfoDepth, static_cast<float>(event.data2) / 127.0f);
        break;
    case controllerChange:
        applyController(event.data1, event.data2);
        break;
    case programChange:
        programNumber = event.data1;
        break;
    case pitchWheel:
    {
        // The 14-bit value is centred on 8192. For example, 0 gives -1 and 16383 gives about
        // +0.9999; the result is scaled by pitchBendRange in semitones.
        const int value = event.data2 * 128 + event.data1;
        const float bend = value == 8192 ? 0.0f : static_cast<float>(value) / 8192.0f - 1.0f;
        pitchRatioTarget.store(semitonesToRatio(static_cast<float>(relaxedLoad(pitchBendRange)) * bend),
                               std::memory_order_relaxed);
        break;
    }
    default:
        break;
    }
    return true;
}

void MInstrument::applyController(std::uint8_t controller, std::uint8_t value)
{
    const auto v = static_cast<float>(value);
    // Writes the field on every group and refreshes its zones, then updates the instrument once.
    const auto setEveryGroup = [this](float MGroupParams::*field, float scale)
    {
        for (auto& group : groups)
        {
            relaxedStore(group.get()->params.*field, scale);
            group->updateZones();
        }
        updateParams();
    };

    switch (controller)
    {
    case 1:
        if (relaxedLoad(params.modSource) == modSourceController)
            relaxedStore(params.lfoDepth, v / 127.0f);
        break;
    case 6:
        // A value of 0 is ignored, so the bend range never becomes 0.
        if (value != 0)
            relaxedStore(pitchBendRange, static_cast<std::int32_t>(value));
        break;
    case 7:
        // Maps 127 to 0 dB and 0 to -60 dB; 64 gives about -29.8 dB.
        relaxedStore(params.volume, (127.0f - v) / 127.0f * -60.0f);
        updateParams();
        break;
    case 8:
    case 10:
        // Maps 0 to -1, 64 to 0 and 127 to about 0.98.
        relaxedStore(params.pan, (v - 64.0f) / 64.0f);
        updateParams();
        break;
    case 11:
        // Maps the value to -30 to 0 dB and then to linear gain, so 0 gives about 0.032 and 127
        // gives 1.
        masterGainTarget.store(std::pow(10.0f, ((127.0f - v) / 127.0f * -30.0f) / 20.0f),
                               std::memory_order_relaxed);
        break;
    case 64:
        // Releasing the pedal sends a note-off to every active voice the pedal held.
        if (value >= 64)
        {
            sustainPedal = true;
        }
        else
        {
            sustainPedal = false;
            for (auto& voice : voices)
                if (voice->isActive() && voice->isHeld())
                    voice->noteOff();
        }
        break;
    case 72:
        // Dividing by 63.5 maps 0 to 0, 64 to about 1.008 and 127 to 2.
        setEveryGroup(&MGroupParams::releaseScale, static_cast<float>(static_cast<double>(value) / 63.5));
        break;
    case 73:
        setEveryGroup(&MGroupParams::attackScale, static_cast<float>(static_cast<double>(value) / 63.5));
        break;
    case 74:
        // This equals (v/127) to the fifth power. For example, 64 gives about 0.032, and 0 gives
        // exp(-inf) = 0.
        relaxedStore(params.filterCutoff, std::exp(std::log(v / 127.0f) / 0.2f));
        updateParams();
        break;
    case 75:
        setEveryGroup(&MGroupParams::decayScale, static_cast<float>(static_cast<double>(value) / 63.5));
        break;
    case 76:
        setEveryGroup(&MGroupParams::sustainScale, v / 127.0f * 2.0f);
        break;
    case 91:
        relaxedStore(params.reverbSend, v / 127.0f);
        updateParams();
        break;
    case 120:
    case 123:
        // Both controllers kill every active voice at once.
        releaseVoices(false, true);
        break;
    case 121:
        resetControllers();
        break;
    default:
        break;
    }
}

// Stores the raw bend and its pitch ratio using the current bend range. Changing the range later
// does not recompute this ratio.
void MInstrument::setPitchBend(float bend)
{
    pitchBendValue.store(bend, std::memory_order_relaxed);
    pitchRatioTarget.store(semitonesToRatio(static_cast<float>(relaxedLoad(pitchBendRange)) * bend),
                           std::memory_order_relaxed);
}

// Controllers outside the table read as 0.
std::uint8_t MInstrument::getControllerValue(int controller) const
{
    if (controller < 0 || controller >= midiTableSize)
        return 0;
    return relaxedLoad(controllerValues[controller]);
}
