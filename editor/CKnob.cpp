/*
 * Draws a rotary slider from a film strip. setImage derives the orientation, frame count and frame
 * size from the image, and setFrameCount can replace the count. paint copies the frame that
 * currentFrameIndex picks for the value into the knob's bounds.
 */
#include "editor/CKnob.h"

#include "editor/ControlProperties.h"
#include "editor/PlayerDefaults.h"

#include <cmath>

CKnob::CKnob() : juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setRange(0.0, 1.0, 0.0);
}

CKnob::~CKnob() = default;

void CKnob::setImage(const juce::Image& image)
{
    twoX = isDoubleResolution(image);
    filmStrip = image;
    if (!image.isValid())
        return;
    // A square image counts as vertical and holds one frame.
    verticalStrip = !(image.getHeight() < image.getWidth());
    const int side = verticalStrip ? image.getWidth() : image.getHeight();
    // For example, a 50 x 500 strip gives ten frames of 50 x 50, or 25 x 25 for a 2x image.
    frameCount = verticalStrip ? image.getHeight() / side : image.getWidth() / side;
    frameWidth = frameHeight = side / (twoX ? 2 : 1);
    setSize(frameWidth, frameHeight);
}

void CKnob::setFrameCount(int count)
{
    if (count < 1)
        return;
    frameCount = count;
    const int scale = twoX ? 2 : 1;
    const int imageWidth = filmStrip.isValid() ? filmStrip.getWidth() : 0;
    const int imageHeight = filmStrip.isValid() ? filmStrip.getHeight() : 0;
    if (verticalStrip)
    {
        frameWidth = imageWidth / scale;
        // The product is 64-bit so that scale times a large count cannot overflow.
        frameHeight = static_cast<int>(imageHeight / (static_cast<std::int64_t>(scale) * count));
    }
    else
    {
        frameHeight = imageHeight / scale;
        frameWidth = static_cast<int>(imageWidth / (static_cast<std::int64_t>(scale) * count));
    }
    setSize(frameWidth, frameHeight);
    repaint();
}

int CKnob::currentFrameIndex()
{
    if (frameCount <= 0)
        return 0;
    const double proportion = valueToProportionOfLength(getValue());
    if (!std::isfinite(proportion))
        return 0;
    // With maximum 1 and 10 frames, proportion 0.5 rounds to 5 and shows frame 4; 0.04 rounds to 0
    // and shows frame 0, and 1 shows frame 9.
    const double k = std::round(proportion / (getMaximum() / frameCount));
    if (!(k > 0.0))
        return 0;
    return static_cast<int>(std::min(k, static_cast<double>(frameCount))) - 1;
}

void CKnob::paint(juce::Graphics& g)
{
    if (!filmStrip.isValid())
    {
        g.fillAll(juce::Colour(playerDefaults::neutralGrey));
        return;
    }
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    const int scale = twoX ? 2 : 1;
    const std::int64_t frame = currentFrameIndex();
    // Source rectangles are in image pixels, twice the drawn size for a 2x image, and 64-bit so
    // that offsets along a long strip do not overflow before the cast.
    const std::int64_t sourceWidth = static_cast<std::int64_t>(scale) * frameWidth;
    const std::int64_t sourceHeight = static_cast<std::int64_t>(scale) * frameHeight;
    const std::int64_t sourceX = verticalStrip ? 0 : sourceWidth * frame;
    const std::int64_t sourceY = verticalStrip ? sourceHeight * frame : 0;
    g.drawImage(filmStrip, 0, 0, frameWidth, frameHeight, static_cast<int>(sourceX),
                static_cast<int>(sourceY), static_cast<int>(sourceWidth), static_cast<int>(sourceHeight));
}
