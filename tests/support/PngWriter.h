#pragma once

#include "tests/support/WavWriter.h"

#include <cstdint>
#include <functional>

namespace test_support
{

// An 8-bit RGBA PNG file of the given size whose pixel (x, y) has the colour argbAt(x, y) (0xAARRGGBB).
Bytes pngFile(int width, int height, const std::function<std::uint32_t(int x, int y)>& argbAt);

// The background test instruments carry: 593 x 242, the default layout's size, in two opaque halves
// split at x = playerBackgroundSplit.
inline constexpr std::uint32_t playerBackgroundLeft = 0xFF2040A0;
inline constexpr std::uint32_t playerBackgroundRight = 0xFFA04020;
inline constexpr int playerBackgroundSplit = 296;
Bytes playerBackground();

} // namespace test_support
