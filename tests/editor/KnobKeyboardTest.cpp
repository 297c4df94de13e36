/*
 * Tests how CKnob picks the film-strip frame to draw, its strip geometry and its fallback with no
 * strip, and tests CPlayerKeyboard's key width and note labels. Row-coded pictures let one
 * snapshot pixel tell which source row, and so which frame, was drawn.
 */
#include "editor/CKnob.h"
#include "editor/CPlayerKeyboard.h"
#include "tests/editor/SkinFixtures.h"

#include <gtest/gtest.h>

namespace
{
TEST(Knob, ShowsTheFrameOfItsValueRoundedHalfAwayFromZero)
{
    CKnob knob;
    knob.setImage(skin_test::rowCodedPicture(4, 400)); // 100 frames of 4 x 4
    // Each frame is 4 rows tall, so the top-left pixel's row code divided by 4 is the frame drawn,
    // checked against currentFrameIndex.
    const std::pair<double, int> cases[] = {{0.0, 0},    {0.01, 0},   {0.015, 1}, {0.5, 49},
                                            {0.994, 98}, {0.995, 99}, {1.0, 99}};
    for (const auto& [value, frame] : cases)
    {
        knob.setValue(value, juce::dontSendNotification);
        EXPECT_EQ(knob.currentFrameIndex(), frame) << value;
        const auto image = skin_test::snapshot(knob);
        EXPECT_EQ(skin_test::rowOf(image.getPixelAt(0, 0)) / 4, frame) << value;
    }
}

TEST(Knob, FilmStripGeometry)
{
    struct Case
    {
        int width, height;
        bool twoX;
        int frameCountOverride;
        bool stacked;
        int frames, frameWidth, frameHeight;
    };
    // Each row gives the picture size, the "2x" flag, a frame-count override (0 for none), the
    // expected stacking, frame count and frame size. Without an override the count is the long
    // side over the short one (4800 / 48 = 100), and a square strip counts as stacked. In the last
    // row, 4800 / 50 frames = 96 x 48, halved by "2x" to 48 x 24.
    const Case cases[] = {
        {48, 4800, false, 0, true, 100, 48, 48},  {48, 4800, true, 0, true, 100, 24, 24},
        {4800, 48, false, 0, false, 100, 48, 48}, {48, 48, false, 0, true, 1, 48, 48},
        {48, 2928, false, 61, true, 61, 48, 48},  {4800, 48, true, 50, false, 50, 48, 24},
    };
    for (const auto& c : cases)
    {
        CKnob knob;
        auto strip = skin_test::rowCodedPicture(c.width, c.height);
        strip.getProperties()->set("2x", c.twoX);
        knob.setImage(strip);
        if (c.frameCountOverride > 0)
            knob.setFrameCount(c.frameCountOverride);
        const auto name = juce::String(c.width) + "x" + juce::String(c.height);
        // The knob sizes itself to one frame, so its bounds give the frame size.
        EXPECT_EQ(knob.isVerticalStrip(), c.stacked) << name;
        EXPECT_EQ(knob.getFrameCount(), c.frames) << name;
        EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(0, 0, c.frameWidth, c.frameHeight)) << name;
    }
}

TEST(Knob, WithoutFilmStripItStaysAGreyWorkingSlider)
{
    CKnob knob;
    knob.setBounds(0, 0, 30, 20);
    // With an empty image the knob keeps its bounds, draws light grey and still holds values; a
    // frame count set with no strip gives zero-size bounds.
    knob.setImage({});
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(0, 0, 30, 20));
    EXPECT_EQ(skin_test::snapshot(knob).getPixelAt(15, 10), juce::Colour(0xFFD3D3D3));
    knob.setValue(0.7);
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.7);
    knob.setFrameCount(5);
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(0, 0, 0, 0));
}

TEST(PlayerKeyboard, WhiteKeysFillTheWidthAndCsCarryTheirNames)
{
    juce::MidiKeyboardState state;
    CPlayerKeyboard keyboard(state);
    // 36..95 is 60 notes, five octaves with 35 white keys, so 700 / 35 = 20 pixels a key. Every
    // twelfth note from 36 is a C labelled C1, C2 and so on, while 62, a D, gets no text.
    keyboard.setAvailableRange(36, 95);
    keyboard.setBounds(0, 0, 700, 60);
    EXPECT_FLOAT_EQ(keyboard.getKeyWidth(), 20.0f);
    EXPECT_EQ(keyboard.getWhiteNoteText(36), "C1");
    EXPECT_EQ(keyboard.getWhiteNoteText(48), "C2");
    EXPECT_EQ(keyboard.getWhiteNoteText(60), "C3");
    EXPECT_EQ(keyboard.getWhiteNoteText(62), "");
    keyboard.setShowNoteNames(false);
    EXPECT_EQ(keyboard.getWhiteNoteText(60), "");

    const float before = keyboard.getKeyWidth();
    // A range holding only a black key keeps the previous width.
    keyboard.setAvailableRange(61, 61); // one black key: no white key to fill the width with
    EXPECT_FLOAT_EQ(keyboard.getKeyWidth(), before);
}
} // namespace
