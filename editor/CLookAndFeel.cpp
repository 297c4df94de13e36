#include "editor/CLookAndFeel.h"

CLookAndFeel::CLookAndFeel()
{
    setColour(juce::TextButton::buttonColourId, juce::Colour(buttonColour));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(scrollBarThumbColour));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(progressBackgroundColour));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(progressForegroundColour));
}

CLookAndFeel::~CLookAndFeel() = default;
