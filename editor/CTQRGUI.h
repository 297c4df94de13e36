#pragma once

#include "editor/RFaderDelegate.h"

#include <juce_audio_processors/juce_audio_processors.h>

class CTQR;

// The plug-in's editor: a shell around the player view, the empty-list panel and the loading overlay.
// It listens to every control of the player and binds each to an engine setting, an action or a MIDI
// message by its control code. Message thread.
class CTQRGUI : public juce::AudioProcessorEditor,
                public juce::MidiKeyboardState::Listener,
                public juce::Slider::Listener,
                public juce::Button::Listener,
                public juce::ComboBox::Listener,
                public juce::AsyncUpdater,
                public RFaderDelegate,
                public juce::MessageListener,
                public juce::MultiTimer
{
public:
    explicit CTQRGUI(CTQR& processor);
    ~CTQRGUI() override;
};
