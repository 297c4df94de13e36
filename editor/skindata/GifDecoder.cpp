/*
 * Decodes the first image of a GIF into a framework image. It reads the header and the global
 * palette first, then walks the blocks up to the first image descriptor. Extensions along the way
 * are skipped, except that a graphic control extension sets the transparent index. The image's
 * compressed sub-blocks are gathered into one buffer, and decodeLzw turns the codes into colour
 * indices that PixelSink writes as RGBA rows. Any failure returns an empty image.
 */
#include "editor/skindata/RgbaPixels.h"
#include "editor/skindata/SkinImageDecoder.h"

#include <array>
#include <optional>
#include <vector>

// Our own reader of the first picture of a GIF file: every read is checked against the bytes present,
// the frame's size is checked before its pixels are allocated, and the LZW tables are fixed arrays
// indexed only below their length.
namespace skinImage
{
namespace
{
class ByteReader
{
public:
    // end is the byte count and pos never exceeds it, so checks written as end - pos cannot wrap.
    ByteReader(const void* data, std::size_t size) : bytes(static_cast<const std::uint8_t*>(data)), end(size)
    {
    }

    std::optional<std::uint8_t> byte()
    {
        if (pos >= end)
            return std::nullopt;
        return bytes[pos++];
    }
    std::optional<std::uint16_t> little16()
    {
        if (end - pos < 2)
            return std::nullopt;
        // Little-endian: bytes 0x34 then 0x12 give 0x1234.
        const auto value = static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
        pos += 2;
        return value;
    }
    bool skip(std::size_t count)
    {
        if (end - pos < count)
            return false;
        pos += count;
        return true;
    }
    const std::uint8_t* here() const { return bytes + pos; }

    // A chain of data sub-blocks up to its empty block, appended to `out` when given. False when the
    // chain runs past the end of the data.
    bool subBlocks(std::vector<std::uint8_t>* out)
    {
        for (;;)
        {
            const auto length = byte();
            if (!length)
                return false;
            if (*length == 0)
                return true;
            // A block cut short still hands over its remaining bytes before reporting failure.
            if (end - pos < *length)
            {
                if (out != nullptr)
                    out->insert(out->end(), here(), bytes + end);
                pos = end;
                return false;
            }
            if (out != nullptr)
                out->insert(out->end(), here(), here() + *length);
            pos += *length;
        }
    }

private:
    const std::uint8_t* bytes;
    std::size_t end;
    std::size_t pos = 0;
};

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

bool readPalette(ByteReader& reader, std::uint8_t packed, Palette& palette, int& entries)
{
    // Bit 0x80 says a palette follows; without it the palette and its count stay unchanged.
    if ((packed & 0x80) == 0)
        return true;
    // The low three bits n give 2 << n entries of three bytes each: n = 3 gives 16, and n = 7
    // gives 256, the palette's length.
    entries = 2 << (packed & 7);
    for (int i = 0; i < entries; ++i)
        for (auto& component : palette[static_cast<std::size_t>(i)])
        {
            const auto value = reader.byte();
            if (!value)
                return false;
            component = *value;
        }
    return true;
}

// Writes decoded colour indices into the frame row by row, in the interlaced row order when asked.
class PixelSink
{
public:
    PixelSink(int frameWidth, int frameHeight, bool interlaced, const Palette& colours, int colourCount,
              int transparentIndex)
        : width(frameWidth), height(frameHeight), interlace(interlaced), palette(colours),
          entries(colourCount), transparent(transparentIndex),
          rgba(static_cast<std::size_t>(frameWidth) * frameHeight * 4, 0)
    {
    }

    bool isFull() const { return row >= height; }

    void put(int index)
    {
        if (isFull())
            return;
        if (index != transparent)
        {
            auto* pixel = &rgba[(static_cast<std::size_t>(row) * width + column) * 4];
            // An index beyond the palette's entries leaves the colour at zero and draws opaque
            // black.
            if (index < entries)
                for (std::size_t c = 0; c < 3; ++c)
                    pixel[c] = palette[static_cast<std::size_t>(index)][c];
            pixel[3] = 0xff;
        }
        if (++column == width)
        {
            column = 0;
            nextRow();
        }
    }

    juce::Image image() const { return imageFromRgba(rgba.data(), width, height); }

private:
    void nextRow()
    {
        if (!interlace)
        {
            ++row;
            return;
        }
        // Interlaced rows come in four passes: every eighth row from 0, every eighth from 4, every
        // fourth from 2, every second from 1. For height 5 the order is 0, 4, 2, 1, 3.
        static constexpr int starts[] = {0, 4, 2, 1};
        static constexpr int steps[] = {8, 8, 4, 2};
        row += steps[pass];
        // A pass whose start lies past the bottom is skipped; after the fourth pass, row = height
        // marks the frame full.
        while (row >= height && ++pass < 4)
            row = starts[pass];
        if (pass >= 4)
            row = height;
    }

    int width;
    int height;
    bool interlace;
    const Palette& palette;
    int entries;
    int transparent;
    // Zero-filled, so transparent pixels and rows that the data never reaches stay fully
    // transparent.
    std::vector<std::uint8_t> rgba;
    int row = 0;
    int column = 0;
    int pass = 0;
};

// LZW-decodes `data` into the sink; stops at the end code, at the end of the data, when the frame is
// full or at an invalid code.
void decodeLzw(const std::vector<std::uint8_t>& data, int minimumCodeSize, PixelSink& sink)
{
    constexpr int maxCodes = 4096;
    std::array<std::uint16_t, maxCodes> prefix{};
    std::array<std::uint8_t, maxCodes> suffix{};
    std::array<std::uint8_t, maxCodes> stack{};

    // For minimum code size 2: clear code 4, end code 5, first table entry 6, and codes start 3
    // bits wide.
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    int codeSize = minimumCodeSize + 1;
    int nextCode = clearCode + 2;
    int previous = -1;
    std::uint8_t firstOfPrevious = 0;

    std::size_t bitPosition = 0;
    const std::size_t totalBits = data.size() * 8;
    while (!sink.isFull() && bitPosition + static_cast<std::size_t>(codeSize) <= totalBits)
    {
        int code = 0;
        // Codes are packed least significant bit first and may span byte boundaries.
        for (int b = 0; b < codeSize; ++b, ++bitPosition)
            code |= ((data[bitPosition / 8] >> (bitPosition % 8)) & 1) << b;

        if (code == clearCode)
        {
            codeSize = minimumCodeSize + 1;
            nextCode = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return;
        // The first code after a clear must be a literal colour index, and it adds no table entry.
        if (previous < 0)
        {
            if (code >= clearCode)
                return;
            sink.put(code);
            previous = code;
            firstOfPrevious = static_cast<std::uint8_t>(code);
            continue;
        }
        // A code past the next free entry, or equal to it once the table is full, has no string to
        // output.
        if (code > nextCode || (code == nextCode && nextCode >= maxCodes))
            return;

        // The string of `code` (for the code not yet in the table: previous string + its first byte).
        std::size_t depth = 0;
        int walk = code;
        if (code == nextCode)
        {
            stack[depth++] = firstOfPrevious;
            walk = previous;
        }
        // Following the prefixes yields the string's bytes last first, and the stack reverses
        // them; the depth check stops a chain that never reaches a literal.
        while (walk >= clearCode && depth < maxCodes)
        {
            stack[depth++] = suffix[static_cast<std::size_t>(walk)];
            walk = prefix[static_cast<std::size_t>(walk)];
        }
        if (depth >= maxCodes)
            return;
        stack[depth++] = static_cast<std::uint8_t>(walk);
        const auto first = static_cast<std::uint8_t>(walk);
        while (depth > 0)
            sink.put(stack[--depth]);

        if (nextCode < maxCodes)
        {
            prefix[static_cast<std::size_t>(nextCode)] = static_cast<std::uint16_t>(previous);
            suffix[static_cast<std::size_t>(nextCode)] = first;
            ++nextCode;
            // Codes widen when the next entry needs another bit: at width 3, reaching entry 8
            // switches to 4 bits. Width stops at 12, and a full table adds no entries until a
            // clear code arrives.
            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
        firstOfPrevious = first;
    }
}
} // namespace

juce::Image decodeGif(const void* data, std::size_t size, std::int64_t pixelLimit)
{
    ByteReader reader(data, size);
    Palette globalPalette{};
    int globalEntries = 0;
    int transparent = -1;
    // Skips the 6-byte signature and the screen's width and height; after the flags byte, it skips
    // the background index and the aspect byte.
    if (!reader.skip(10))
        return {};
    const auto screenFlags = reader.byte();
    if (!screenFlags || !reader.skip(2) || !readPalette(reader, *screenFlags, globalPalette, globalEntries))
        return {};

    for (;;)
    {
        const auto introducer = reader.byte();
        // The trailer, or the end of the data, before any image descriptor yields no image.
        if (!introducer || *introducer == 0x3b)
            return {};
        if (*introducer == 0x21)
        {
            const auto label = reader.byte();
            if (!label)
                return {};
            std::vector<std::uint8_t> extension;
            const bool complete = reader.subBlocks(*label == 0xf9 ? &extension : nullptr);
            // In a graphic control block, the low bit of the first byte flags transparency and the
            // fourth byte is the index; the latest such block before the image applies.
            if (*label == 0xf9 && extension.size() >= 4)
                transparent = (extension[0] & 1) != 0 ? extension[3] : -1;
            if (!complete)
                return {};
            continue;
        }
        if (*introducer != 0x2c)
            return {};

        // The frame's left and top offsets are skipped; the result is the frame alone.
        if (!reader.skip(4))
            return {};
        const auto width = reader.little16();
        const auto height = reader.little16();
        const auto frameFlags = reader.byte();
        if (!width || !height || !frameFlags || !isAcceptedSize(*width, *height, pixelLimit))
            return {};
        Palette localPalette{};
        int localEntries = 0;
        if (!readPalette(reader, *frameFlags, localPalette, localEntries))
            return {};
        const auto minimumCodeSize = reader.byte();
        // At size 8 the clear code is 256, one past the largest palette index.
        if (!minimumCodeSize || *minimumCodeSize < 2 || *minimumCodeSize > 8)
            return {};
        std::vector<std::uint8_t> compressed;
        reader.subBlocks(&compressed); // a chain cut short keeps what it holds

        // The local palette is used only when the frame's flags announce one.
        const bool local = (*frameFlags & 0x80) != 0;
        PixelSink sink(*width, *height, (*frameFlags & 0x40) != 0, local ? localPalette : globalPalette,
                       local ? localEntries : globalEntries, transparent);
        decodeLzw(compressed, *minimumCodeSize, sink);
        // Only the first frame is decoded; the rest of the file is never read.
        return sink.image();
    }
}
} // namespace skinImage
