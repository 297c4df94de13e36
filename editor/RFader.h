#pragma once

#include "editor/RFaderDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The skin's image fader: one thumb image sliding vertically (by default) or horizontally, holding a
// value from 0 (bottom or left) to 1 (top or right). It draws nothing but the thumb; the track is part
// of the skin's background. User changes go to the delegate. Message thread.
class RFader : public juce::Component, public juce::SettableTooltipClient
{
public:
    RFader();
    ~RFader() override;

    // Sets the value, clamped to 0..1; nothing when it equals the current value. With `notify`, tells
    // the delegate (when there is one) with `final`.
    void setValue(float newValue, bool final, bool notify);
    float getValue() const { return value; }
    // The thumb; a "2x" image property draws it at half its pixel size.
    void setImage(const juce::Image& image);
    void setVertical(bool shouldBeVertical);
    bool isVertical() const { return vertical; }

    int getThumbWidth() const;
    int getThumbHeight() const;
    int getThumbX() const;
    int getThumbY() const;

    // Told of every change the user makes; not owned, may be null.
    RFaderDelegate* delegate = nullptr;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

private:
    int horizontalTravel() const;
    int verticalTravel() const;
    // The value of a thumb edge position along the axis; nothing while the fader has no travel.
    std::optional<float> positionToValue(int position) const;

    bool twoX = false;
    juce::Image thumbImage;
    float value = 1.0f;
    int dragOffset = 0;
    bool dragging = false;
    bool vertical = true;
    float defaultValue = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RFader)
};
