#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary slider (range 0..1, vertical drag, no text box) drawn as one frame of a film strip: equal
// square frames stacked top to bottom or laid side by side, showing the knob at successive positions.
// Without a strip it fills itself with light grey. Message thread.
class CKnob : public juce::Slider
{
public:
    CKnob();
    ~CKnob() override;

    // Takes the strip: its orientation follows its long side, the frame side is its short side
    // (halved for a "2x" image), and the knob takes one frame's size. A null image leaves no strip.
    void setImage(const juce::Image& image);
    // Overrides the frame count (nothing below 1) and resizes the knob to one frame.
    void setFrameCount(int count);

    int getFrameCount() const { return frameCount; }
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }
    bool isVerticalStrip() const { return verticalStrip; }
    // The frame the current value shows.
    int currentFrameIndex();

    void paint(juce::Graphics& g) override;

private:
    juce::Image filmStrip;
    int frameCount = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool verticalStrip = false;
    bool twoX = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CKnob)
};
