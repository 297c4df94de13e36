/*
 * Raises the shared peak slots from each audio block and resets them on request, reading and
 * writing each slot through the relaxed atomic helpers.
 */
#include "plugin/MeterPeaks.h"

#include "engine/RelaxedAccess.h"

#include <algorithm>
#include <cstddef>

namespace
{
void raiseSlot(float& slot, float magnitude)
{
    if (magnitude > relaxedLoad(slot))
        relaxedStore(slot, magnitude);
}
} // namespace

void raiseMeterPeaks(MeterPeaks& peaks, const juce::AudioBuffer<float>& buffer)
{
    float evenPeak = 0.0f;
    float oddPeak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float magnitude = buffer.getMagnitude(channel, 0, buffer.getNumSamples());
        if (channel < meterChannelSlots)
            raiseSlot(peaks[static_cast<std::size_t>(channel)], magnitude);
        // For a 4-channel buffer, channels 0 and 2 feed the even summary and channels 1 and 3 feed
        // the odd one.
        float& sidePeak = channel % 2 == 0 ? evenPeak : oddPeak;
        sidePeak = std::max(sidePeak, magnitude);
    }
    raiseSlot(peaks[meterEvenSlot], evenPeak);
    raiseSlot(peaks[meterOddSlot], oddPeak);
}

void clearMeterPeaks(MeterPeaks& peaks)
{
    for (float& slot : peaks)
        relaxedStore(slot, 0.0f);
}
