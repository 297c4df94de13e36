#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The skin's image level meter: shows a level in dB between a minimum and a maximum as the part of its
// image that a bar growing from the bottom (or from the left, for an image wider than high) covers, or
// in fade mode as the whole image at an opacity that follows the level. It rises only when raised;
// RLevelMeterDriver lowers it 1 dB per tick. Message thread.
class RLevelMeter : public juce::Component
{
public:
    // Starts at 0 dB and registers with the driver.
    explicit RLevelMeter(const juce::Image& image);
    ~RLevelMeter() override;

    // Takes the picture and its size (halved for a "2x" image).
    void setImage(const juce::Image& newImage);
    void setFadeMode(bool shouldFade);
    void setMinimum(float db);
    // Changes the maximum only while the current maximum lies above the minimum.
    void setMaximum(float db);
    // Raises the level to `db` when that is higher; a value that is not finite is ignored.
    void raiseLevelDb(float db);
    // Raises the level to the dB value of a linear peak magnitude (-100 dB at most below).
    void raiseLevelLinear(float magnitude);
    // One tick of the driver: 1 dB down while the level is at or above the minimum.
    void decayStep();

    float getLevelDb() const { return levelDb; }
    float getMinimumDb() const { return minimumDb; }
    float getMaximumDb() const { return maximumDb; }
    bool isFadeMode() const { return fadeMode; }
    bool isHorizontal() const { return horizontal; }

    void paint(juce::Graphics& g) override;

protected:
    // Pixel size divisor: 2 for a "2x" image, else 1.
    int pixelScale() const { return twoX ? 2 : 1; }

    juce::Image image;
    bool fadeMode = false;
    float minimumDb = -30.0f;
    float maximumDb = 0.0f;
    float levelDb = -30.0f;
    bool horizontal = false;
    bool twoX = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RLevelMeter)
};
