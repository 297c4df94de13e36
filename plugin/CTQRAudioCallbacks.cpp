// The callbacks through which the host drives sound: preparing for a sample rate, resetting, and the
// block callback that hands the host's MIDI and tempo to the engine, renders it and raises the meters.
#include "plugin/CTQR.h"

#include "plugin/MeterPeaks.h"

#include <cstdint>
#include <type_traits>

static_assert(std::is_same_v<decltype(CTQR::meterPeaks), MeterPeaks>);

namespace
{
constexpr double fallbackTempo = 120.0;
constexpr int fallbackBeatsPerBar = 4;
// Longer events are system-exclusive data, which the engine does not take.
constexpr int longestQueuedEvent = 3;

// Note off, note on (velocity 0 included), controller and pitch bend: what the editor's keyboard,
// note buttons and controller knobs show.
bool isMirroredStatus(std::uint8_t status)
{
    switch (status & 0xF0)
    {
    case 0x80:
    case 0x90:
    case 0xB0:
    case 0xE0:
        return true;
    default:
        return false;
    }
}

void takeHostTempo(CTQR& processor)
{
    auto* playHead = processor.getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;
    const double bpm = position->getBpm().orFallback(fallbackTempo);
    const auto signature = position->getTimeSignature();
    const int beatsPerBar = signature.hasValue() ? signature->numerator : fallbackBeatsPerBar;
    processor.instrument.setTempo(static_cast<float>(bpm), beatsPerBar);
}
} // namespace

void CTQR::prepareToPlay(double sampleRate, int)
{
    // A load rebuilds the zones this walks: the rate then waits for the load to let go of the engine
    // structure, which takes it in.
    deferredSampleRate.store(sampleRate);
    takeDeferredSampleRate();
    hostReports.hostSetUpEnded(newerLoadRequestWaits());
}

void CTQR::reset()
{
    // Whoever holds the engine structure now may be walking the voices: the reset then waits for the
    // next block, which takes it in before it renders.
    deferredReset.store(true);
    takeDeferredReset();
}

void CTQR::takeDeferredReset()
{
    if (!deferredReset.load())
        return;
    const auto structure = tryHoldEngineStructure();
    // Sounding notes enter their release; nothing is cut off and the MIDI queue is left alone.
    if (structure.owns_lock() && deferredReset.exchange(false))
        instrument.releaseVoices(false, false);
}

void CTQR::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const bool realtime = !isNonRealtime();
    takeDeferredReset();

    // The raw metadata is read so that no message object (which may allocate) is built for an event.
    for (const juce::MidiMessageMetadata event : midiMessages)
    {
        if (event.numBytes < 1 || event.numBytes > longestQueuedEvent)
            continue;
        const std::uint8_t* bytes = event.data;
        if (realtime && isMirroredStatus(bytes[0]))
            editorMidiMirror.push(bytes, event.numBytes);
        // The engine drops an event whose first byte is not a status and keeps 7 bits of each data byte.
        instrument.queueMidiMessage(bytes[0], event.numBytes > 1 ? bytes[1] : 0,
                                    event.numBytes > 2 ? bytes[2] : 0, event.samplePosition);
    }
    midiMessages.clear();

    takeHostTempo(*this);
    instrument.render(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());

    if (realtime)
        raiseMeterPeaks(meterPeaks, buffer);
}
