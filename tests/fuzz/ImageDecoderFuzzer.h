#pragma once

// One image decoder over any bytes: it must neither crash, read out of bounds, leak nor allocate past
// its caps, and a picture it returns has the size it was allowed.

#include "editor/skindata/SkinImageDecoder.h"

#include <cstdlib>

inline void fuzzImageDecoder(juce::Image (*decoder)(const void*, std::size_t, std::int64_t),
                             const std::uint8_t* data, std::size_t size)
{
    const auto image = decoder(data, size, skinImage::maxPixels);
    if (image.isValid() &&
        !skinImage::isAcceptedSize(image.getWidth(), image.getHeight(), skinImage::maxPixels))
        std::abort();
}
