#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The player's on-screen keyboard: horizontal, without scroll buttons, its white keys always filling
// its width, with optional note names on the C keys. Message thread.
class CPlayerKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CPlayerKeyboard(juce::MidiKeyboardState& state);
    ~CPlayerKeyboard() override;

    void setShowNoteNames(bool show);
    bool isShowingNoteNames() const { return showNoteNames; }

    void resized() override;
    juce::String getWhiteNoteText(int midiNoteNumber) override;

private:
    bool showNoteNames = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerKeyboard)
};
