#pragma once

// Pictures, encoded skin data and off-screen drawing for the editor tests.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skin_test
{
using Bytes = std::vector<std::uint8_t>;

// An opaque picture whose pixel (x, y) has the colour colourAt(x, y).
juce::Image picture(int width, int height, const std::function<juce::Colour(int x, int y)>& colourAt);
// A picture whose rows carry their index in the red channel (row y has red y % 256, green y / 256),
// so one pixel of a drawing tells which source row landed there.
juce::Image rowCodedPicture(int width, int height);
// The row index a row-coded pixel names.
int rowOf(juce::Colour pixel);

Bytes pngBytes(const juce::Image& image);
Bytes jpegBytes(const juce::Image& image);
// A GIF of the given size whose pixels take palette index (x + y) % 4 of the palette black, red,
// green, blue; index 3 is transparent when asked. The frame's size may differ from the screen's.
Bytes gifBytes(int width, int height, bool interlaced = false, bool transparentBlue = false,
               int screenWidth = -1, int screenHeight = -1);

// A short GIF whose screen and frame declare the given size, without pixel data.
Bytes gifDeclaring(int width, int height);

// The framework's memory-block text of the bytes (as a layout's "Images" element carries them).
std::string memoryBlockText(const Bytes& bytes);

// The component drawn off screen at its own size.
juce::Image snapshot(juce::Component& component);

std::string toString(const Bytes& bytes);
} // namespace skin_test

namespace skin_test
{
// A mouse event on `component` at `position`, whose press was at `pressedAt`.
juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position,
                            juce::Point<float> pressedAt, int clicks = 1);
juce::MouseWheelDetails wheel(float deltaX, float deltaY);
} // namespace skin_test
