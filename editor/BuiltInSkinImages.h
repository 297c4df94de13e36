#pragma once

#include "resources/SkinPictures.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

// The five pictures the plug-in carries for skins that bring none of their own. Each is decoded at
// most once per object: the player view makes one per build. Message thread.
class BuiltInSkinImages
{
public:
    enum class Picture
    {
        background, // 593 x 242
        button,     // 34 x 17: normal and pressed halves side by side
        fader,      // 31 x 34 thumb
        meter,      // 2 x 14 level bar
        vu,         // 100 x 6000: 60 frames of 100 x 100, the lowest level on top
    };

    juce::Image get(Picture picture);

    // The picture's PNG file as the plug-in carries it.
    static const skinPictures::Picture& png(Picture picture);

private:
    std::array<std::optional<juce::Image>, 5> decoded;
};
