/*
 * Picks one frame of a vertical film strip from the level that RLevelMeter keeps, and draws that
 * frame at its own size.
 */
#include "editor/RVUMeter.h"

#include <algorithm>
#include <cmath>

RVUMeter::RVUMeter(const juce::Image& newImage) : RLevelMeter(newImage)
{
    minimumDb = -20.0f;
    // Frames are taken to be square: an image 50 wide and 500 high gives 10 frames.
    frameCount = image.getWidth() > 0 ? image.getHeight() / image.getWidth() : 0;
}

RVUMeter::~RVUMeter() = default;

void RVUMeter::setFrameCount(int count)
{
    if (count < 2)
        return;
    frameCount = count;
    const int scale = pixelScale();
    setSize(image.getWidth() / scale, image.getHeight() / (count * scale));
    repaint();
}

int RVUMeter::currentFrameIndex() const
{
    const int frameHeight = frameCount > 0 ? image.getHeight() / frameCount : 0;
    if (frameHeight <= 0)
        return -1;
    const float range = minimumDb - maximumDb;
    // An empty range shows the top frame.
    const float reached = range != 0.0f ? std::min(1.0f, std::abs(levelDb / range)) : 1.0f;
    // With minimum -20 and maximum 0, frames 50 high in a 500-pixel strip, a level of -5 reaches
    // 0.25 and gives 450 × 0.75 / 50 = 6.75, truncated to 6; 0 dB gives the bottom frame, 9.
    const float index = static_cast<float>(image.getHeight() - frameHeight) * (1.0f - reached) /
                        static_cast<float>(frameHeight);
    return static_cast<int>(index);
}

void RVUMeter::paint(juce::Graphics& g)
{
    const int frame = currentFrameIndex();
    if (frame < 0)
        return;
    const int frameHeight = image.getHeight() / frameCount;
    const int scale = pixelScale();
    g.setOpacity(1.0f);
    // The source rectangle is in image pixels; the destination is halved for a 2x image.
    g.drawImage(image, 0, 0, image.getWidth() / scale, frameHeight / scale, 0, frame * frameHeight,
                image.getWidth(), frameHeight);
}
