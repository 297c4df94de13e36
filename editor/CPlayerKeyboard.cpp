/*
 * Keeps a horizontal keyboard's white keys sharing its whole width by recomputing the key width on
 * each resize, and labels only C keys when note names are shown.
 */
#include "editor/CPlayerKeyboard.h"

CPlayerKeyboard::CPlayerKeyboard(juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::KeyboardComponentBase::horizontalKeyboard)
{
    setScrollButtonsVisible(false);
}

CPlayerKeyboard::~CPlayerKeyboard() = default;

void CPlayerKeyboard::setShowNoteNames(bool show)
{
    showNoteNames = show;
    repaint();
}

void CPlayerKeyboard::resized()
{
    juce::MidiKeyboardComponent::resized();
    if (getWidth() < 1)
        return;

    constexpr int blackKeyMask = 0x54A; // pitch classes 1, 3, 6, 8 and 10
    int whiteKeys = 0;
    // Example: the range 36 to 96 holds 36 white keys, so a 720-pixel keyboard gets 20-pixel keys.
    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        whiteKeys += ((blackKeyMask >> (note % 12)) & 1) == 0 ? 1 : 0;
    if (whiteKeys == 0)
        return;

    const auto keyWidth = static_cast<float>(static_cast<double>(getWidth()) / whiteKeys);
    if (keyWidth > 0.0f && !juce::approximatelyEqual(keyWidth, getKeyWidth()))
        setKeyWidth(keyWidth);
}

juce::String CPlayerKeyboard::getWhiteNoteText(int midiNoteNumber)
{
    if (!showNoteNames || midiNoteNumber % 12 != 0)
        return {};
    // Note 60 with middle C set to octave 3 reads "C3".
    return juce::MidiMessage::getMidiNoteName(midiNoteNumber, true, true, getOctaveForMiddleC());
}
