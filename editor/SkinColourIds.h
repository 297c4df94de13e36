#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>

// The framework colour ids a player layout may set on its controls, in the order the reader applies
// them. A layout names each by an attribute whose name is the decimal value of the id plus 100.
inline constexpr std::array<int, 15> skinColourIds{
    juce::Slider::rotarySliderOutlineColourId,
    juce::Slider::rotarySliderFillColourId,
    juce::TextButton::buttonColourId,
    juce::TextButton::buttonOnColourId,
    juce::Label::textColourId,
    juce::MidiKeyboardComponent::whiteNoteColourId,
    juce::MidiKeyboardComponent::blackNoteColourId,
    juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
    juce::MidiKeyboardComponent::keyDownOverlayColourId,
    juce::MidiKeyboardComponent::keySeparatorLineColourId,
    juce::ComboBox::textColourId,
    juce::ComboBox::outlineColourId,
    juce::ComboBox::buttonColourId,
    juce::ComboBox::arrowColourId,
    juce::ComboBox::backgroundColourId,
};

// The layout attribute that carries the colour of a skin colour id.
inline constexpr int skinColourAttributeOffset = 100;
