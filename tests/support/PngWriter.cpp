/*
 * Builds a PNG file in memory from a colour callback. Each row starts with a zero filter byte and
 * then holds the pixels as R, G, B, A bytes. The rows are compressed with zlib at level 9 and
 * placed after the PNG signature in IHDR, IDAT and IEND chunks. Each chunk has a big-endian length
 * and a CRC. playerBackground paints 593 x 242 pixels in two colours split at a fixed column.
 */
#include "tests/support/PngWriter.h"

#include <zlib.h>

namespace test_support
{
namespace
{
void appendBig32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(Bytes& out, const char* type, const Bytes& data)
{
    appendBig32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the four type bytes and the data but not the length, so `start` marks where
    // the type begins.
    const auto start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBig32(
        out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}
} // namespace

Bytes pngFile(int width, int height, const std::function<std::uint32_t(int x, int y)>& argbAt)
{
    Bytes rows;
    for (int y = 0; y < height; ++y)
    {
        rows.push_back(0); // no filter
        for (int x = 0; x < width; ++x)
        {
            const auto argb = argbAt(x, y);
            // This order turns 0xAARRGGBB into R, G, B, A bytes; 0xFF2040A0 becomes 20 40 A0 FF.
            for (const int shift : {16, 8, 0, 24})
                rows.push_back(static_cast<std::uint8_t>(argb >> shift));
        }
    }
    // compressBound is zlib's worst-case output size; the buffer is cut to the real size
    // afterwards.
    Bytes compressed(compressBound(static_cast<uLong>(rows.size())));
    auto compressedSize = static_cast<uLongf>(compressed.size());
    compress2(compressed.data(), &compressedSize, rows.data(), static_cast<uLong>(rows.size()), 9);
    compressed.resize(compressedSize);

    Bytes header;
    appendBig32(header, static_cast<std::uint32_t>(width));
    appendBig32(header, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods all 0.
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, not interlaced

    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", compressed);
    appendChunk(out, "IEND", {});
    return out;
}

Bytes playerBackground()
{
    return pngFile(593, 242,
                   [](int x, int)
                   { return x < playerBackgroundSplit ? playerBackgroundLeft : playerBackgroundRight; });
}

} // namespace test_support
