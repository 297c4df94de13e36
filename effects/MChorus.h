#pragma once

#include "effects/MDelayLine.h"
#include "effects/MSineOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Stereo chorus of the effects rack: two short lines read at positions swept by their own sine
// modulators, cross-fed with 0.45 of the other line's output, mixed through a ramped mix. Delays
// are counted in samples, so they are the same number of samples at every rate.
class MChorus
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Not on the audio thread: allocates lines for 44100 Hz.
    MChorus();

    // Processing suspended: reallocates both lines at 0.1 s of the rate (at least one sample) and
    // sets the modulators to 0.7 Hz and 0.9 Hz at that rate; phases and write indexes run on.
    void setSampleRate(float rate);
    // Audio thread: one stereo sample in place.
    void process(float& left, float& right);
    // Not on the audio thread: frees both lines.
    void releaseBuffers();

    // Settings thread: left modulator at hz, right at 1.2 hz; the phases run on. Values that are
    // not finite are ignored, here and in the two ramp targets.
    void setFrequency(float hz);
    void setDepth(float value);
    void setMix(float value);

    Ramp depth;
    Ramp mix;
    float baseDelay = 0.5f;
    float feedback = 0.45f;
    float delayLeft = 0.0f, delayRight = 0.0f;
    MSineOscillator modulatorLeft;
    MSineOscillator modulatorRight;
    MDelayLine lineLeft;
    MDelayLine lineRight;
};
