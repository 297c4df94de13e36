/*
 * Tests CLoadingComponent's defaults, its layout, its tinting and its showing over a parent, and
 * tests CSpinner's step cycle and its drawing at rest. Positions are checked at 600 x 250, colours
 * through snapshot pixels.
 */
#include "editor/CLoadingComponent.h"
#include "tests/editor/SkinFixtures.h"

#include <gtest/gtest.h>

namespace
{
TEST(LoadingView, LaysItsChildrenOutAroundTheMiddle)
{
    CLoadingComponent view;
    // A new view starts with progress -1.
    EXPECT_EQ(view.progress, -1.0);
    EXPECT_EQ(view.getLabel().getText(), "Please wait...");
    EXPECT_EQ(view.getLabel().getName(), "Hint");
    EXPECT_FALSE(view.isOpaque());
    view.setSize(600, 250);
    // Spinner, label and bar stack downward with 10-pixel gaps (62 + 50 + 10 = 122, 122 + 50 + 10
    // = 182); the spinner is centred ((600 - 50) / 2 = 275) and the bar is inset 50 on each side.
    EXPECT_EQ(view.getSpinner().getBounds(), juce::Rectangle<int>(275, 62, 50, 50));
    EXPECT_EQ(view.getLabel().getBounds(), juce::Rectangle<int>(0, 122, 600, 50));
    EXPECT_EQ(view.getProgressBar().getBounds(), juce::Rectangle<int>(50, 182, 500, 25));
}

TEST(LoadingView, TintContrastsTextAndBarWithTheColour)
{
    CLoadingComponent view;
    view.setSize(100, 200);
    // Untinted, the view fills with light grey 0xFFD3D3D3.
    EXPECT_EQ(skin_test::snapshot(view).getPixelAt(2, 2), juce::Colour(0xFFD3D3D3));
    for (const auto tint : {juce::Colour(0xFFF0F0E0), juce::Colour(0xFF102040)})
    {
        view.setLoadingColour(tint);
        // One light and one dark tint, so the contrast must work both ways: text darker than the
        // light tint and lighter than the dark one.
        const bool light = tint.getPerceivedBrightness() >= 0.5f;
        const auto text = view.getLabel().findColour(juce::Label::textColourId);
        const auto bar = view.getProgressBar().findColour(juce::ProgressBar::foregroundColourId);
        EXPECT_EQ(text, tint.contrasting(0.7f));
        EXPECT_EQ(bar, tint.contrasting(0.5f));
        EXPECT_EQ(text.getPerceivedBrightness() < tint.getPerceivedBrightness(), light);
        EXPECT_EQ(view.getProgressBar().findColour(juce::ProgressBar::backgroundColourId), tint);
        EXPECT_EQ(skin_test::snapshot(view).getPixelAt(2, 2), tint);
    }
}

TEST(LoadingView, ShowsOverTheWholeParentAndHides)
{
    juce::Component parent;
    parent.setSize(320, 140);
    juce::Component other;
    parent.addAndMakeVisible(other);
    CLoadingComponent view;
    view.showOver(parent);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.getBounds(), parent.getLocalBounds());
    // showOver adds the view as the parent's last child and stretches it over the parent's whole
    // area.
    EXPECT_EQ(parent.getIndexOfChildComponent(&view), parent.getNumChildComponents() - 1);
    view.hide();
    EXPECT_FALSE(view.isVisible());
    parent.removeChildComponent(&view);
}

TEST(Spinner, FlashesThePetalsInTurnAndDrawsTwelveRestingOnes)
{
    // The angle table reaches index 12, running from 0 to about 1.
    const auto& angles = CSpinner::angles();
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_FLOAT_EQ(angles[12], 0.9996f);

    CSpinner spinner;
    spinner.setSize(50, 50);
    // Thirteen flashes count the step 1..12 and then wrap to 1, and no flash leaves a child
    // component behind.
    for (int tick = 1; tick <= 13; ++tick)
    {
        spinner.flash();
        EXPECT_EQ(spinner.getStep(), tick == 13 ? 1 : tick);
        EXPECT_EQ(spinner.getNumChildComponents(), 0) << "the petal is gone at once";
    }

    // The resting petal at the bottom centre: about 4.5 x 13.2 at (22.7, 36.8).
    const auto image = skin_test::snapshot(spinner);
    // Inside the resting petal the alpha is about 0x4C, while points just above it (y 35) and to
    // its left (x 21) stay empty.
    EXPECT_NEAR(image.getPixelAt(25, 43).getAlpha(), 0x4C, 3);
    EXPECT_EQ(image.getPixelAt(25, 35).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(21, 43).getAlpha(), 0);
    // The opposite petal of the ring, half a turn about the pivot (25, 24.88).
    EXPECT_NEAR(image.getPixelAt(24, 6).getAlpha(), 0x4C, 3);
}
} // namespace
