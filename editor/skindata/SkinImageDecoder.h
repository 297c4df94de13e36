#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

// Decodes the pictures instrument files bring (background, skin images) from memory: PNG and JPEG
// through the system's libpng and libjpeg with error handling of our own, GIF by our own reader. Each
// reads the picture's declared width and height first and refuses it, before any pixel memory is
// allocated, when a side exceeds maxSide or the area exceeds the pixel limit. Damaged or truncated data
// gives a null image, except that a JPEG or GIF whose image data is cut short keeps the rows decoded
// before the cut (the rest grey for JPEG, transparent for GIF). The result is a premultiplied ARGB
// image. Any thread.
namespace skinImage
{
inline constexpr int maxSide = 16384;
inline constexpr std::int64_t maxPixels = std::int64_t{1} << 24;

// By the first bytes: PNG, JPEG or GIF; a null image for fewer than 5 bytes or any other format.
juce::Image decode(const void* data, std::size_t size, std::int64_t pixelLimit = maxPixels);

juce::Image decodePng(const void* data, std::size_t size, std::int64_t pixelLimit = maxPixels);
juce::Image decodeJpeg(const void* data, std::size_t size, std::int64_t pixelLimit = maxPixels);
juce::Image decodeGif(const void* data, std::size_t size, std::int64_t pixelLimit = maxPixels);

// True when a picture of this size may be decoded under the limit.
bool isAcceptedSize(std::int64_t width, std::int64_t height, std::int64_t pixelLimit);
} // namespace skinImage
