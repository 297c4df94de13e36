#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

// A note, controller or pitch-bend message on its way to the editor's note buttons and knobs, posted to
// the editor's own message listener on the message thread. The framework drops it when the editor has
// gone before it is delivered.
class CNoteButtonMessage : public juce::Message
{
public:
    explicit CNoteButtonMessage(const juce::MidiMessage& message) : midiMessage(message) {}
    ~CNoteButtonMessage() override = default;

    const juce::MidiMessage midiMessage;
};
