#pragma once

#include "editor/PlayerDefaults.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's look-and-feel: the framework's V3 look with a plain 15-pixel popup-menu font, a light
// grey menu bar, no toolbar background and combo boxes whose focused frame keeps the outline colour and
// whose button lozenge is left out when its colour is fully transparent. The processor owns one and
// installs it as the process-wide default. Message thread.
class CLookAndFeel : public juce::LookAndFeel_V3
{
public:
    CLookAndFeel();
    ~CLookAndFeel() override;

    static constexpr juce::uint32 buttonColour = 0xFFFFFAFA;
    static constexpr juce::uint32 scrollBarThumbColour = playerDefaults::neutralGrey;
    static constexpr juce::uint32 progressBackgroundColour = 0xFF00FFFF;
    static constexpr juce::uint32 progressForegroundColour = 0xFF87CEEB;
    static constexpr juce::uint32 menuBarColour = playerDefaults::neutralGrey;
    static constexpr float popupMenuFontHeight = 15.0f;

    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& menuBar) override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    void paintToolbarBackground(juce::Graphics& g, int width, int height, juce::Toolbar& toolbar) override;
};
