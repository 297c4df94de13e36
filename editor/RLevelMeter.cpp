/*
 * Turns a level in dB into a drawing of part or all of the skin image. The level goes up only
 * through raiseLevelDb or raiseLevelLinear. It comes down only through decayStep, which the shared
 * driver calls while the meter is registered, from construction to destruction.
 */
#include "editor/RLevelMeter.h"

#include "editor/ControlProperties.h"
#include "editor/RLevelMeterDriver.h"

#include <algorithm>
#include <cmath>

RLevelMeter::RLevelMeter(const juce::Image& newImage)
{
    setImage(newImage);
    // The starting level is -30, so this lifts it to 0 dB; the meter starts full and then decays.
    raiseLevelDb(0.0f);
    setOpaque(false);
    RLevelMeterDriver::getInstance().addMeter(this);
}

RLevelMeter::~RLevelMeter()
{
    RLevelMeterDriver::getInstance().removeMeter(this);
}

void RLevelMeter::setImage(const juce::Image& newImage)
{
    twoX = isDoubleResolution(newImage);
    image = newImage;
    const int scale = pixelScale();
    setSize(image.getWidth() / scale, image.getHeight() / scale);
    horizontal = image.getHeight() < image.getWidth();
    repaint();
}

void RLevelMeter::setFadeMode(bool shouldFade)
{
    fadeMode = shouldFade;
    repaint();
}

void RLevelMeter::setMinimum(float db)
{
    minimumDb = db;
    repaint();
}

void RLevelMeter::setMaximum(float db)
{
    if (maximumDb <= minimumDb)
        return;
    maximumDb = db;
    repaint();
}

void RLevelMeter::raiseLevelDb(float db)
{
    if (std::isfinite(db) && db > levelDb)
    {
        levelDb = db;
        repaint();
    }
}

void RLevelMeter::raiseLevelLinear(float magnitude)
{
    // Magnitude 0.5 gives about -6 dB; a zero or negative magnitude, which has no logarithm, maps
    // to -100 dB.
    float db = -100.0f;
    if (magnitude > 0.0f)
        db = std::max(-100.0f, 20.0f * std::log10(magnitude));
    raiseLevelDb(db);
}

void RLevelMeter::decayStep()
{
    // The level can settle up to 1 dB below the minimum: from -29.5 with minimum -30 it steps to
    // -30.5 and stops.
    if (levelDb >= minimumDb)
    {
        levelDb -= 1.0f;
        repaint();
    }
}

void RLevelMeter::paint(juce::Graphics& g)
{
    if (!image.isValid())
        return;
    const int scale = pixelScale();
    const int width = image.getWidth() / scale;
    const int height = image.getHeight() / scale;

    if (fadeMode)
    {
        // An empty range (minimum 0 dB) leaves nothing to fade by: the meter then shows the image whole.
        const float ratio = minimumDb != 0.0f ? std::abs(levelDb / minimumDb) : 0.0f;
        // With minimum -30, a level of -15 draws at half opacity, 0 dB fully opaque and -30 or
        // lower not at all; the maximum plays no part here.
        g.setOpacity(1.0f - std::min(1.0f, ratio));
        g.drawImageAt(image, 0, 0);
        return;
    }

    // With minimum -30, maximum 0 and level -6, the fraction is |24 / -30| = 0.8.
    const float range = minimumDb - maximumDb;
    // An empty range shows the bar full above the minimum and empty at or below it.
    const float fraction = range != 0.0f
                               ? std::min(1.0f, std::abs(std::max(0.0f, levelDb - minimumDb) / range))
                               : (levelDb > minimumDb ? 1.0f : 0.0f);
    if (horizontal)
    {
        const int w =
            static_cast<int>(static_cast<float>(image.getWidth()) * fraction / static_cast<float>(scale));
        g.drawImage(image, 0, 0, w, height, 0, 0, scale * w, image.getHeight());
    }
    else
    {
        // The bar grows from the bottom: with a 200-pixel image and fraction 0.8 the top 40 rows
        // stay undrawn; for a 2x image the source rows are doubled.
        const int h =
            static_cast<int>(static_cast<float>(image.getHeight()) * fraction / static_cast<float>(scale));
        g.drawImage(image, 0, height - h, width, h, 0, (height - h) * scale, image.getWidth(), scale * h);
    }
}
