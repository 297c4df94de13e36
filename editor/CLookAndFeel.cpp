/*
 * Customises the framework's V3 look: fixed colours for buttons, scroll-bar thumbs and progress
 * bars go into the colour table at construction, the popup-menu font has a fixed height, the menu
 * bar is painted flat, the toolbar gets no background and combo boxes are redrawn from their own
 * colours.
 */
#include "editor/CLookAndFeel.h"

CLookAndFeel::CLookAndFeel()
{
    setColour(juce::TextButton::buttonColourId, juce::Colour(buttonColour));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(scrollBarThumbColour));
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(progressBackgroundColour));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(progressForegroundColour));
}

CLookAndFeel::~CLookAndFeel() = default;

juce::Font CLookAndFeel::getPopupMenuFont()
{
    return juce::Font(popupMenuFontHeight, juce::Font::plain);
}

void CLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool,
                                         juce::MenuBarComponent&)
{
    // The mouse-over flag and the bar are ignored, so the bar is one flat rectangle.
    g.setColour(juce::Colour(menuBarColour));
    g.fillRect(0, 0, width, height);
}

void CLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));

    // The focused frame is drawn in the outline colour, only thicker.
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // hasKeyboardFocus(false) counts only the box itself, while the lozenge below uses true, so a
    // focused child saturates the button without thickening the frame.
    if (box.isEnabled() && box.hasKeyboardFocus(false))
        g.drawRect(0, 0, width, height, 2);
    else
        g.drawRect(0, 0, width, height);

    // The outline also insets the lozenge on every side: a pressed 20-pixel button at x = 80 gets
    // a lozenge from 81.2, 17.6 wide.
    const float outline = box.isEnabled() ? (isButtonDown ? 1.2f : 0.5f) : 0.3f;

    const auto buttonColour = box.findColour(juce::ComboBox::buttonColourId);
    auto baseColour = buttonColour.withMultipliedSaturation(box.hasKeyboardFocus(true) ? 1.3f : 0.9f);
    if (isButtonDown)
        baseColour = baseColour.contrasting(0.2f);
    baseColour = baseColour.withMultipliedAlpha(box.isEnabled() ? 1.0f : 0.5f);

    // A skin hides the button by making its colour fully transparent.
    if (!buttonColour.isTransparent())
        drawGlassLozenge(g, static_cast<float>(buttonX) + outline, static_cast<float>(buttonY) + outline,
                         static_cast<float>(buttonW) - outline * 2.0f,
                         static_cast<float>(buttonH) - outline * 2.0f, baseColour, outline, -1.0f, true, true,
                         true, true);

    if (box.isEnabled())
    {
        const auto x = static_cast<float>(buttonX);
        const auto y = static_cast<float>(buttonY);
        const auto w = static_cast<float>(buttonW);
        const auto h = static_cast<float>(buttonH);
        juce::Path arrows;
        // The triangles span 30% to 70% of the button's width; the upper points up between 25% and
        // 45% of its height, the lower down between 55% and 75%.
        arrows.addTriangle(x + w * 0.5f, y + h * 0.25f, x + w * 0.7f, y + h * 0.45f, x + w * 0.3f,
                           y + h * 0.45f);
        arrows.addTriangle(x + w * 0.5f, y + h * 0.75f, x + w * 0.7f, y + h * 0.55f, x + w * 0.3f,
                           y + h * 0.55f);
        g.setColour(box.findColour(juce::ComboBox::arrowColourId));
        g.fillPath(arrows);
    }
}

void CLookAndFeel::paintToolbarBackground(juce::Graphics&, int, int, juce::Toolbar&) {}
