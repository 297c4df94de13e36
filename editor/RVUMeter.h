#pragma once

#include "editor/RLevelMeter.h"

// A level meter that shows one frame of a film strip (equal frames stacked top to bottom, the top one
// at the minimum level) instead of a bar. Message thread.
class RVUMeter : public RLevelMeter
{
public:
    // Minimum -20 dB; frame count = image height / image width.
    explicit RVUMeter(const juce::Image& image);
    ~RVUMeter() override;

    // Nothing below 2; otherwise takes the count and resizes the meter to one frame.
    void setFrameCount(int count);
    int getFrameCount() const { return frameCount; }
    // The frame the current level shows; -1 when the strip has no frames to show.
    int currentFrameIndex() const;

    void paint(juce::Graphics& g) override;

private:
    int frameCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RVUMeter)
};
