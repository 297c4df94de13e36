#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's look-and-feel. The processor owns one and installs it as the process-wide default.
// Message thread.
class CLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CLookAndFeel();
    ~CLookAndFeel() override;

    static constexpr juce::uint32 buttonColour = 0xFFFFFAFA;
    static constexpr juce::uint32 scrollBarThumbColour = 0xFFD3D3D3;
    static constexpr juce::uint32 progressBackgroundColour = 0xFF00FFFF;
    static constexpr juce::uint32 progressForegroundColour = 0xFF87CEEB;
};
