/*
 * Chooses a decoder from the leading signature bytes and holds the shared size check that every
 * decoder applies. Data that is null, shorter than five bytes, or not recognised gives a null
 * image.
 */
#include "editor/skindata/SkinImageDecoder.h"

#include <cstring>

namespace skinImage
{
namespace
{
bool startsWith(const void* data, std::size_t size, const char* signature, std::size_t length)
{
    return size >= length && std::memcmp(data, signature, length) == 0;
}
} // namespace

bool isAcceptedSize(std::int64_t width, std::int64_t height, std::int64_t pixelLimit)
{
    // Both sides are at most maxSide, so their product is at most 2^28 and cannot overflow 64
    // bits.
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide && width * height <= pixelLimit;
}

juce::Image decode(const void* data, std::size_t size, std::int64_t pixelLimit)
{
    if (data == nullptr || size < 5)
        return {};
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return decodePng(data, size, pixelLimit);
    if (startsWith(data, size, "\xff\xd8\xff", 3))
        return decodeJpeg(data, size, pixelLimit);
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        return decodeGif(data, size, pixelLimit);
    return {};
}
} // namespace skinImage
