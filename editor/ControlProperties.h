#pragma once

#include <juce_graphics/juce_graphics.h>

// Names of the component properties that the layout reader stores on every control of the player and
// that the editor reads to bind the control (juce::Component::getProperties; each name is the
// layout attribute's own).
namespace controlProperty
{
inline constexpr const char* imageId = "1";            // int: skin image id (image controls only)
inline constexpr const char* controlCode = "2";        // int >= 0, or the text of a negative reading
inline constexpr const char* optionFlag = "3";         // bool
inline constexpr const char* rangeText = "4";          // text, when not empty
inline constexpr const char* justificationFlags = "5"; // int (labels only)
inline constexpr const char* fontName = "6";           // text
inline constexpr const char* fontHeight = "7";         // double
inline constexpr const char* controlText = "8";        // text
inline constexpr const char* groupMask = "9";          // text, when not absent and not "-1"
inline constexpr const char* noteNumber = "10";        // int (buttons only)
inline constexpr const char* frameCount = "11";        // int, when not 0
} // namespace controlProperty

// Names of the properties of a decoded skin image (juce::Image::getProperties).
namespace skinImageProperty
{
inline constexpr const char* path = "path"; // the image id, as text
inline constexpr const char* twoX = "2x";   // bool: double-resolution pixels
} // namespace skinImageProperty

// True for an image whose "2x" property says it holds double-resolution pixels.
inline bool isDoubleResolution(const juce::Image& image)
{
    return image.isValid() &&
           static_cast<bool>(image.getProperties()->getWithDefault(skinImageProperty::twoX, false));
}
