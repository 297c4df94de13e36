#pragma once

#include <juce_graphics/juce_graphics.h>

// What the editor shows where an instrument says nothing: a neutral light grey (the editor's and the
// loading view's fill, the menu bar and scroll bars, a knob without a picture, the player's themed
// parts without a theme colour), and the size of a player whose layout names none, which the editor
// also has before its first build.
namespace playerDefaults
{
inline constexpr juce::uint32 neutralGrey = 0xFFD3D3D3;
inline constexpr int width = 600;
inline constexpr int height = 250;
} // namespace playerDefaults
