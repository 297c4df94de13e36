/*
 * Converts straight 8-bit RGBA rows into a new juce ARGB image. Each pixel is read as bytes R, G,
 * B, A, premultiplied, then stored through writable bitmap data. The source must hold
 * width*height*4 bytes with no row padding.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Copies rows of straight (not premultiplied) 8-bit RGBA pixels into a new premultiplied ARGB image.
inline juce::Image imageFromRgba(const std::uint8_t* rgba, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* source = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x, source += 4)
        {
            juce::PixelARGB pixel(source[3], source[0], source[1], source[2]);
            pixel.premultiply();
            *reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y)) = pixel;
        }
    }
    return image;
}
