/*
 * Builds test images, encoded image bytes and synthetic mouse input for the skin tests. picture
 * fills an ARGB image pixel by pixel from a callback, and rowCodedPicture together with rowOf lets
 * a test recover which source row a pixel came from. pngBytes and jpegBytes encode through juce
 * formats, while gifBytes assembles a GIF by hand with its own LZW coder so interlacing,
 * transparency and screen size can be chosen. memoryBlockText turns bytes into the count-prefixed
 * text that a layout's images element holds.
 */
#include "tests/editor/SkinFixtures.h"

#include <map>

namespace skin_test
{
juce::Image picture(int width, int height, const std::function<juce::Colour(int x, int y)>& colourAt)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, colourAt(x, y));
    return image;
}

juce::Image rowCodedPicture(int width, int height)
{
    return picture(width, height,
                   [](int, int y) {
                       // The row number is split into a low byte in red and a high byte in green,
                       // so rows up to 65535 stay distinct; blue is fixed.
                       return juce::Colour(static_cast<juce::uint8>(y % 256),
                                           static_cast<juce::uint8>(y / 256), 0x80, 1.0f);
                   });
}

int rowOf(juce::Colour pixel)
{
    // This inverts the row coding: row 300 is red 44 and green 1, and 44 + 256 * 1 = 300.
    return pixel.getRed() + 256 * pixel.getGreen();
}

namespace
{
Bytes writeWith(juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    const auto* data = static_cast<const std::uint8_t*>(out.getData());
    return Bytes(data, data + out.getDataSize());
}

// Plain LZW with the code size growing as the table fills and no table resets (the table never fills
// for the small pictures used here).
Bytes lzw(const std::vector<int>& indices, int minimumCodeSize)
{
    // Codes below clear are literal palette indices, clear and clear + 1 (end) are reserved, and
    // new strings start at clear + 2.
    const int clear = 1 << minimumCodeSize;
    Bytes out;
    std::uint32_t buffer = 0;
    int bits = 0;
    int codeSize = minimumCodeSize + 1;
    const auto emit = [&](int code)
    {
        // Codes are packed least significant bit first, and whole bytes are written out as soon as
        // eight bits are ready.
        buffer |= static_cast<std::uint32_t>(code) << bits;
        bits += codeSize;
        while (bits >= 8)
        {
            out.push_back(static_cast<std::uint8_t>(buffer & 0xff));
            buffer >>= 8;
            bits -= 8;
        }
    };
    std::map<std::vector<int>, int> table;
    int next = clear + 2;
    emit(clear);
    std::vector<int> current;
    for (const int index : indices)
    {
        auto extended = current;
        extended.push_back(index);
        // The string keeps growing while it is known; a single index is always known as a literal.
        if (extended.size() == 1 || table.count(extended) != 0)
        {
            current = extended;
            continue;
        }
        // Emit the longest known prefix, then give prefix plus the new index the next code.
        emit(current.size() == 1 ? current[0] : table[current]);
        if (next < 4096)
        {
            table[extended] = next++;
            // With minimum size 2, codes start at 3 bits; once code 8 is assigned, next - 1 equals
            // 1 << 3, so later codes use 4 bits, up to a cap of 12.
            if (next - 1 == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        current = {index};
    }
    if (!current.empty())
        emit(current.size() == 1 ? current[0] : table[current]);
    emit(clear + 1);
    // The last partial byte is flushed with its high bits zero.
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(buffer & 0xff));
    return out;
}

void little16(Bytes& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}
} // namespace

Bytes pngBytes(const juce::Image& image)
{
    juce::PNGImageFormat png;
    return writeWith(png, image);
}

Bytes jpegBytes(const juce::Image& image)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(1.0f);
    return writeWith(jpeg, image);
}

Bytes gifBytes(int width, int height, bool interlaced, bool transparentBlue, int screenWidth,
               int screenHeight)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    // A negative screen size makes the logical screen match the image.
    little16(out, screenWidth < 0 ? width : screenWidth);
    little16(out, screenHeight < 0 ? height : screenHeight);
    out.insert(out.end(), {0x81, 0, 0}); // global palette of 4 entries
    out.insert(out.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    // A graphic control extension block is added only when transparency is requested.
    if (transparentBlue)
        out.insert(out.end(), {0x21, 0xf9, 4, 1, 0, 0, 3, 0});
    out.push_back(0x2c);
    little16(out, 0);
    little16(out, 0);
    little16(out, width);
    little16(out, height);
    // 0x40 is the interlace flag of the image descriptor; there is no local palette.
    out.push_back(interlaced ? 0x40 : 0);

    // Pixels in file order: interlaced files store rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
    std::vector<int> rows;
    if (interlaced)
    {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step)
                rows.push_back(y);
    }
    else
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
    std::vector<int> indices;
    for (const int y : rows)
        for (int x = 0; x < width; ++x)
            indices.push_back((x + y) % 4);

    // The LZW minimum code size, which matches the lzw(indices, 2) call below.
    out.push_back(2);
    const auto compressed = lzw(indices, 2);
    // Data sub-blocks hold at most 255 bytes, each with a length prefix: 600 bytes go out as 255,
    // 255 and 90.
    for (std::size_t at = 0; at < compressed.size(); at += 255)
    {
        const auto length = std::min<std::size_t>(255, compressed.size() - at);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), compressed.begin() + static_cast<std::ptrdiff_t>(at),
                   compressed.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    // A zero-length block ends the image data, and 0x3b ends the file.
    out.push_back(0);
    out.push_back(0x3b);
    return out;
}

Bytes gifDeclaring(int width, int height)
{
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    little16(out, width);
    little16(out, height);
    // No global palette, followed by the image descriptor at 0,0 with the declared size.
    out.insert(out.end(), {0, 0, 0, 0x2c});
    little16(out, 0);
    little16(out, 0);
    little16(out, width);
    little16(out, height);
    // A short fixed tail and the trailer follow, whatever size was declared.
    out.insert(out.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3b});
    return out;
}

std::string memoryBlockText(const Bytes& bytes)
{
    // The same count-prefixed base64 text that the layout's image elements carry.
    return juce::MemoryBlock(bytes.data(), bytes.size()).toBase64Encoding().toStdString();
}

juce::Image snapshot(juce::Component& component)
{
    // Paints the whole component into an image so tests can read its pixels.
    return component.createComponentSnapshot(component.getLocalBounds());
}

std::string toString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace skin_test

namespace skin_test
{
juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position,
                            juce::Point<float> pressedAt, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // Press time and event time are both now, and the event counts as a drag whenever position
    // differs from pressedAt.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &component, &component, now, pressedAt, now, clicks,
                            position != pressedAt);
}

juce::MouseWheelDetails wheel(float deltaX, float deltaY)
{
    // Value-initialised so the other wheel fields start at zero.
    juce::MouseWheelDetails details{};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    return details;
}
} // namespace skin_test
