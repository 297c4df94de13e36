#pragma once

#include "editor/RFaderDelegate.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The one object that listens to everything the user does on the player view: its labels' mouse, its
// keyboard state and its knobs, combo boxes, buttons and faders. The player view attaches it to every
// control it builds. Message thread.
class PlayerViewListener
{
public:
    virtual juce::MouseListener& labelMouseListener() = 0;
    virtual juce::MidiKeyboardState::Listener& keyboardListener() = 0;
    virtual juce::Slider::Listener& knobListener() = 0;
    virtual juce::ComboBox::Listener& comboBoxListener() = 0;
    virtual juce::Button::Listener& buttonListener() = 0;
    virtual RFaderDelegate& faderDelegate() = 0;

protected:
    ~PlayerViewListener() = default;
};
