/*
 * Checks skinImage::decode, which turns PNG, JPEG or GIF bytes into a juce::Image and gives an
 * invalid image when it refuses them. Pictures are drawn and encoded with the skin_test fixtures,
 * decoded through the local decode wrapper, and compared pixel by pixel with the colours that drew
 * them. Damaged inputs are hand-edited copies of good encodings, with the edit offsets located by
 * find. The built-in pictures are checked for their sizes and for being decoded once and then
 * shared.
 */
#include "editor/skindata/SkinImageDecoder.h"
#include "editor/BuiltInSkinImages.h"
#include "tests/editor/SkinFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
using skin_test::Bytes;

// Calls the two-argument decode, without the pixel limit that the last check of
// DamagedOrOversizedPicturesGiveNoImage passes.
juce::Image decode(const Bytes& bytes)
{
    return skinImage::decode(bytes.data(), bytes.size());
}

// A PNG file holding only a header of the given size (with valid checksums), an empty image chunk and
// the end.
Bytes pngDeclaring(std::uint32_t width, std::uint32_t height)
{
    // Starts with the eight-byte PNG signature; each chunk after it is its length, its four-letter
    // type, its data and a CRC.
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Appends one chunk: a big-endian 32-bit length of the data alone, then type and data, then
    // the zlib CRC-32 of type and data together, so a decoder that checks sums still reaches the
    // declared size. Example: the header has 13 data bytes, so its length field is 0, 0, 0, 13.
    const auto chunk = [&out](const char* type, Bytes data)
    {
        const auto big32 = [&out](std::uint32_t v)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<std::uint8_t>(v >> shift));
        };
        big32(static_cast<std::uint32_t>(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        big32(static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    // Width, then height, each as four big-endian bytes; 65535 becomes 0, 0, 255, 255.
    Bytes header;
    for (const auto v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}

// Offset of the first occurrence of pattern, or bytes.size() when it is absent, which is why the
// JPEG edit asserts the offset is below the size before using it.
std::size_t find(const Bytes& bytes, const Bytes& pattern)
{
    return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) -
                                    bytes.begin());
}

// Colours a 16 x 16 picture in four 8 x 8 quarters: red top left, lime bottom left, blue top
// right, white bottom right (x < 8 is left, y < 8 is top).
const auto quarters = [](int x, int y)
{
    return x < 8 ? (y < 8 ? juce::Colours::red : juce::Colours::lime)
                 : (y < 8 ? juce::Colours::blue : juce::Colours::white);
};

TEST(SkinImageDecoder, DecodesEachFormatToItsPixels)
{
    const auto source = skin_test::picture(16, 16, quarters);
    // Alpha grows with x as 0, 1/3, 2/3 and 1, so column 3 is fully opaque red, which is why pixel
    // (3, 0) must come back exactly.
    const auto translucent =
        skin_test::picture(4, 2, [](int x, int) { return juce::Colours::red.withAlpha(x / 3.0f); });
    const auto png = decode(skin_test::pngBytes(translucent));
    ASSERT_EQ(png.getBounds(), juce::Rectangle<int>(0, 0, 4, 2));
    // A tolerance of one step allows for rounding of the alpha; column 1 expects roundToInt(85.0)
    // = 85.
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR(png.getPixelAt(x, 1).getAlpha(), juce::roundToInt(x / 3.0f * 255), 1) << x;
    EXPECT_EQ(png.getPixelAt(3, 0), juce::Colours::red);

    const auto jpeg = decode(skin_test::jpegBytes(source));
    ASSERT_EQ(jpeg.getBounds(), source.getBounds());
    // Samples the middle of each quarter, away from the borders at 8 where lossy JPEG blurs the
    // colours; 12 steps cover the compression error.
    for (const auto& [x, y] : {std::pair{2, 2}, {2, 13}, {13, 2}, {13, 13}})
    {
        const auto expected = quarters(x, y);
        const auto got = jpeg.getPixelAt(x, y);
        EXPECT_NEAR(got.getRed(), expected.getRed(), 12) << x << "," << y;
        EXPECT_NEAR(got.getGreen(), expected.getGreen(), 12) << x << "," << y;
        EXPECT_NEAR(got.getBlue(), expected.getBlue(), 12) << x << "," << y;
    }

    const juce::Colour palette[] = {juce::Colours::black, juce::Colours::red, juce::Colours::lime,
                                    juce::Colours::blue};
    // Sizes 11 x 13 keep rows from lining up with the four-colour cycle; both row orders must give
    // the same pixels.
    for (const bool interlaced : {false, true})
    {
        const auto gif = decode(skin_test::gifBytes(11, 13, interlaced, true));
        ASSERT_EQ(gif.getBounds(), juce::Rectangle<int>(0, 0, 11, 13));
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 11; ++x)
            {
                const int index = (x + y) % 4;
                const auto got = gif.getPixelAt(x, y);
                // Index 3 is blue, asked to be transparent, so only its alpha is checked; every
                // other pixel must match the palette exactly.
                if (index == 3)
                    ASSERT_EQ(got.getAlpha(), 0) << x << "," << y;
                else
                    ASSERT_EQ(got, palette[index]) << x << "," << y << (interlaced ? " interlaced" : "");
            }
    }
}

TEST(SkinImageDecoder, DamagedOrOversizedPicturesGiveNoImage)
{
    const auto png = skin_test::pngBytes(skin_test::picture(64, 64, quarters));
    const auto idat = find(png, {'I', 'D', 'A', 'T'});
    auto badChecksum = png;
    // The type's four bytes come first, so idat + 4 is where the chunk data starts; this flips a
    // data byte and leaves the stored CRC stale.
    badChecksum[idat + 10] ^= 0x55;
    auto badHeaderChecksum = png;
    // Offset 29 = 8 signature + 4 length + 4 type + 13 header data, the first byte of the header
    // chunk's CRC.
    badHeaderChecksum[29] ^= 0x01;
    const auto jpeg = skin_test::jpegBytes(skin_test::picture(64, 64, quarters));
    auto hugeJpeg = jpeg;
    const auto frame = find(hugeJpeg, {0xff, 0xc0});
    ASSERT_LT(frame, hugeJpeg.size());
    // After the frame marker come two bytes of length and one of precision, so frame + 5 to frame
    // + 8 hold the height and width, each set to 0xffff = 65535.
    hugeJpeg[frame + 5] = hugeJpeg[frame + 6] = hugeJpeg[frame + 7] = hugeJpeg[frame + 8] = 0xff;
    auto gifBadCodeSize = skin_test::gifBytes(4, 4);
    // Overwrites the byte ten past the first 0x2c, the value the case name calls the code size.
    gifBadCodeSize[find(gifBadCodeSize, {0x2c}) + 10] = 12;

    // Each case must decode to an invalid image: truncations, broken checksums, declared sizes
    // that are too large or zero, and bytes that are no picture.
    const std::pair<const char*, Bytes> cases[] = {
        {"png cut after its signature", Bytes(png.begin(), png.begin() + 8)},
        {"png cut inside its header", Bytes(png.begin(), png.begin() + 20)},
        {"png cut inside its image data",
         Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(idat + 20))},
        {"png with a damaged image chunk", badChecksum},
        {"png with a damaged header checksum", badHeaderChecksum},
        {"png declaring 65535 x 65535", pngDeclaring(65535, 65535)},
        {"png declaring 16385 x 1", pngDeclaring(skinImage::maxSide + 1, 1)},
        {"png declaring 0 x 10", pngDeclaring(0, 10)},
        {"jpeg cut inside its header", Bytes(jpeg.begin(), jpeg.begin() + 40)},
        {"jpeg declaring 65535 x 65535", hugeJpeg},
        {"29-byte gif declaring 65535 x 65535", skin_test::gifDeclaring(65535, 65535)},
        {"gif with a code size of 12", gifBadCodeSize},
        {"gif without an image", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3b}},
        {"four bytes", Bytes{0x89, 'P', 'N', 'G'}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(decode(bytes).isValid()) << name;

    // A GIF whose logical screen alone is huge: the frame's size decides.
    const auto smallFrame = skin_test::gifBytes(2, 2, false, false, 65535, 65535);
    EXPECT_EQ(decode(smallFrame).getBounds(), juce::Rectangle<int>(0, 0, 2, 2));
    // 64 x 64 = 4096 pixels against a limit of 4095, so a picture one pixel over the limit is
    // refused.
    EXPECT_FALSE(skinImage::decode(png.data(), png.size(), 64 * 64 - 1).isValid()) << "pixel limit";
}

TEST(SkinImageDecoder, PicturesCutShortKeepWhatWasDecoded)
{
    // The format readers of JPEG and GIF deliver the rows decoded before the data ends.
    const auto jpeg = skin_test::jpegBytes(skin_test::picture(64, 64, quarters));
    const auto cutJpeg =
        decode(Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 4)));
    ASSERT_TRUE(cutJpeg.isValid());
    EXPECT_EQ(cutJpeg.getBounds(), juce::Rectangle<int>(0, 0, 64, 64));
    // Pixel (2, 2) lies in the red quarter near the top, among the rows decoded before the cut.
    EXPECT_NEAR(cutJpeg.getPixelAt(2, 2).getRed(), 255, 12);

    const auto gif = skin_test::gifBytes(20, 20);
    // Dropping the last 30 bytes cuts into the pixel data; pixel (1, 0) has index 1, red, in the
    // first row.
    const auto cutGif = decode(Bytes(gif.begin(), gif.end() - 30));
    ASSERT_TRUE(cutGif.isValid());
    EXPECT_EQ(cutGif.getPixelAt(1, 0), juce::Colours::red);
    // Pixel (19, 19) has index (19 + 19) % 4 = 2, opaque lime had it been decoded, so alpha 0
    // shows the rows past the cut stay transparent.
    EXPECT_EQ(cutGif.getPixelAt(19, 19).getAlpha(), 0);
}

TEST(SkinImageDecoder, BuiltInPicturesHaveTheirSizes)
{
    using Picture = BuiltInSkinImages::Picture;
    BuiltInSkinImages builtIns;
    // The width and height each built-in picture must decode to.
    const std::tuple<Picture, int, int> sizes[] = {{Picture::background, 593, 242},
                                                   {Picture::button, 34, 17},
                                                   {Picture::fader, 31, 34},
                                                   {Picture::meter, 2, 14},
                                                   {Picture::vu, 100, 6000}};
    for (const auto& [picture, width, height] : sizes)
    {
        const auto image = builtIns.get(picture);
        EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, width, height));
        EXPECT_FALSE(image.getProperties()->contains("2x"));
        // juce::Image equality compares the shared pixel data, so a second get must hand back the
        // same decoded image rather than a fresh decode.
        EXPECT_EQ(image, builtIns.get(picture)) << "decoded once";
    }
}
} // namespace
