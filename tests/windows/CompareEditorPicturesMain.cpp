// Compares the Windows editor's picture of the player instrument (write_player_instrument) with the Linux
// editor's picture of the same instrument. Both must have the default layout's size and show the
// background's two colours where no widget lies; they must be equal pixel for pixel but in the two
// labels, where each system draws the text with fonts of its own, and both must show text there.
//     compare_editor_pictures WINDOWS.png LINUX.png
// Exit status 0 when they match; 1, with what differs, when they do not.

#include "tests/support/PngWriter.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// The default layout's size and its two labels (instrument and group name, white text).
constexpr int playerWidth = 593;
constexpr int playerHeight = 242;
struct Area
{
    int x, y, width, height;

    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
constexpr Area labels[] = {{173, 62, 286, 21}, {149, 82, 317, 23}};

// Points where the background shows: near the corners and on both sides of the split above the widgets,
// and beside the knobs.
struct KnownPixel
{
    int x, y;
    std::uint32_t argb;
};
constexpr KnownPixel backgroundPixels[] = {
    {5, 5, test_support::playerBackgroundLeft},
    {test_support::playerBackgroundSplit - 1, 20, test_support::playerBackgroundLeft},
    {20, 110, test_support::playerBackgroundLeft},
    {test_support::playerBackgroundSplit, 20, test_support::playerBackgroundRight},
    {587, 5, test_support::playerBackgroundRight},
    {560, 110, test_support::playerBackgroundRight},
};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // row by row

    std::uint32_t at(int x, int y) const
    {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};

bool readPng(const char* path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.argb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    return png_image_finish_read(&image, nullptr, picture.argb.data(), 0, nullptr) != 0;
}

std::string hex(std::uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(argb));
    return text;
}

std::string position(int x, int y)
{
    char text[32];
    std::snprintf(text, sizeof(text), "(%d, %d)", x, y);
    return text;
}

bool showsWhiteText(const Picture& picture, const Area& area)
{
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
        {
            const std::uint32_t pixel = picture.at(x, y);
            if (((pixel >> 16) & 0xFF) >= 0xC0 && ((pixel >> 8) & 0xFF) >= 0xC0 && (pixel & 0xFF) >= 0xC0)
                return true;
        }
    return false;
}

bool inLabel(int x, int y)
{
    for (const auto& label : labels)
        if (label.contains(x, y))
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "Usage: " << argv[0] << " WINDOWS.png LINUX.png\n";
        return 2;
    }
    const char* names[2] = {"Windows", "Linux"};
    Picture pictures[2];
    for (int side = 0; side < 2; ++side)
    {
        auto& picture = pictures[side];
        if (!readPng(argv[side + 1], picture))
        {
            std::cout << "cannot read the " << names[side] << " picture " << argv[side + 1] << "\n";
            return 1;
        }
        if (picture.width != playerWidth || picture.height != playerHeight)
        {
            std::cout << "the " << names[side] << " picture is " << picture.width << "x" << picture.height
                      << ", not " << playerWidth << "x" << playerHeight << "\n";
            return 1;
        }
    }

    bool matches = true;
    for (int side = 0; side < 2; ++side)
    {
        for (const auto& known : backgroundPixels)
            if (pictures[side].at(known.x, known.y) != known.argb)
            {
                std::cout << names[side] << " picture at " << position(known.x, known.y) << ": "
                          << hex(pictures[side].at(known.x, known.y)) << ", not the background's "
                          << hex(known.argb) << "\n";
                matches = false;
            }
        for (const auto& label : labels)
            if (!showsWhiteText(pictures[side], label))
            {
                std::cout << names[side] << " picture: no text in the label at " << position(label.x, label.y)
                          << "\n";
                matches = false;
            }
    }

    int differing = 0;
    for (int y = 0; y < playerHeight; ++y)
        for (int x = 0; x < playerWidth; ++x)
            if (!inLabel(x, y) && pictures[0].at(x, y) != pictures[1].at(x, y))
            {
                if (differing < 10)
                    std::cout << "at " << position(x, y) << " Windows " << hex(pictures[0].at(x, y))
                              << ", Linux " << hex(pictures[1].at(x, y)) << "\n";
                ++differing;
            }
    if (differing > 0)
    {
        std::cout << differing << " pixels outside the labels differ\n";
        matches = false;
    }
    if (matches)
        std::cout << "the pictures match: " << playerWidth << "x" << playerHeight
                  << ", equal outside the labels, text in both labels\n";
    return matches ? 0 : 1;
}
