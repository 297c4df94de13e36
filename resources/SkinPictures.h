#pragma once

#include <cstddef>

// The built-in skin pictures as PNG files (drawn by make_skin_images.py into resources/skin and
// compiled in at build time).
namespace skinPictures
{
struct Picture
{
    const unsigned char* data;
    std::size_t size;
};

extern const Picture background; // 593 x 242
extern const Picture button;     // 34 x 17
extern const Picture fader;      // 31 x 34
extern const Picture meter;      // 2 x 14
extern const Picture vu;         // 100 x 6000
} // namespace skinPictures
