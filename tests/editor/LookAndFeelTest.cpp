/*
 * Tests CLookAndFeel's combo-box drawing, its popup-menu font and its menu-bar colour by drawing
 * straight into ARGB images. The fixture gives the box distinct colours for frame, background,
 * arrows and button, so each sampled pixel shows which part was drawn.
 */
#include "editor/CLookAndFeel.h"
#include "tests/editor/SkinFixtures.h"

#include <gtest/gtest.h>

namespace
{
class LookAndFeelTest : public testing::Test
{
protected:
    LookAndFeelTest()
    {
        box.setLookAndFeel(&lookAndFeel);
        box.setSize(120, 24);
        box.setColour(juce::ComboBox::backgroundColourId, juce::Colours::white);
        box.setColour(juce::ComboBox::outlineColourId, juce::Colours::black);
        box.setColour(juce::ComboBox::arrowColourId, juce::Colours::blue);
        box.setColour(juce::ComboBox::buttonColourId, juce::Colours::red);
    }
    // The box lets go of the look-and-feel before the members are destroyed.
    ~LookAndFeelTest() override { box.setLookAndFeel(nullptr); }

    // The box drawn by the look-and-feel alone (no text), with the button at the right 24 pixels.
    juce::Image drawBox()
    {
        juce::Image image(juce::Image::ARGB, 120, 24, true);
        juce::Graphics g(image);
        // Draws a box 120 x 24 with its button up and a button area at x 96, y 0, 24 x 24.
        lookAndFeel.drawComboBox(g, 120, 24, false, 96, 0, 24, 24, box);
        return image;
    }

    CLookAndFeel lookAndFeel;
    juce::ComboBox box;
};

TEST_F(LookAndFeelTest, ComboBoxButtonIsLeftOutWhenItsColourIsTransparent)
{
    auto image = drawBox();
    EXPECT_EQ(image.getPixelAt(0, 12), juce::Colours::black) << "frame";
    EXPECT_EQ(image.getPixelAt(50, 12), juce::Colours::white) << "background";
    EXPECT_EQ(image.getPixelAt(108, 9), juce::Colours::blue) << "up arrow";
    EXPECT_EQ(image.getPixelAt(108, 15), juce::Colours::blue) << "down arrow";
    // (99, 12) lies in the button area left of the arrows at x 108, so it shows the red button and
    // not the white background.
    EXPECT_NE(image.getPixelAt(99, 12), juce::Colours::white) << "lozenge";

    // A transparent button colour leaves the background showing there but keeps the arrows.
    box.setColour(juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
    image = drawBox();
    EXPECT_EQ(image.getPixelAt(99, 12), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(108, 9), juce::Colours::blue);

    // Disabled, the arrows' place shows the white background.
    box.setEnabled(false);
    image = drawBox();
    EXPECT_EQ(image.getPixelAt(108, 9), juce::Colours::white) << "no arrows when disabled";
}

TEST_F(LookAndFeelTest, MenusUseAPlainFifteenPixelFontOnGrey)
{
    const auto font = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ(font.getHeight(), 15.0f);
    EXPECT_EQ(font.getStyleFlags(), juce::Font::plain);

    juce::MenuBarComponent bar;
    juce::Image image(juce::Image::ARGB, 40, 10, true);
    juce::Graphics g(image);
    // The menu-bar background fills to its last pixel (39, 9) with the same light grey.
    lookAndFeel.drawMenuBarBackground(g, 40, 10, true, bar);
    EXPECT_EQ(image.getPixelAt(39, 9), juce::Colour(0xFFD3D3D3));
}
} // namespace
