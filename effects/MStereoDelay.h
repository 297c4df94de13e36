#pragma once

#include "effects/MBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

// Stereo delay of the effects rack: two lines of up to 8 s at 192 kHz with one feedback amount,
// a wet path through a 12 kHz low-pass and a 150 Hz high-pass, and a ramped wet/dry mix.
// The rack sets its fields directly; nothing here takes a lock.
class MStereoDelay
{
public:
    // Samples per line: 8 s at 192 kHz. Longer lengths are limited to it.
    static constexpr std::int32_t lineCapacity = 1536000;
    static constexpr float maxTimeSeconds = 8.0f;

    // Not on the audio thread: allocates both lines, zero-filled.
    MStereoDelay();
    ~MStereoDelay() = default;
    MStereoDelay(const MStereoDelay&) = delete;
    MStereoDelay& operator=(const MStereoDelay&) = delete;

    // Audio thread: one stereo sample; the inputs stay unchanged, the results go to outLeft/outRight.
    void process(const float& left, const float& right);
    // Processing suspended: zero-fills both lines, sets both indexes and outputs to 0.
    void clear();
    // Settings thread: a time above 8 s (or not a number) is ignored; otherwise the side's time and
    // length (time x rate, truncated, limited to the line) are taken over. Indexes stay.
    void setLeftTime(float seconds, float sampleRate);
    void setRightTime(float seconds, float sampleRate);
    // Settings thread.
    void setFeedback(float value) { feedback = value; }
    void setMix(float value) { mix.setTargetValue(value); }

    // Length in samples for a time, truncated toward zero and limited to 0 .. lineCapacity.
    static std::int32_t lengthFor(float seconds, float sampleRate);

    std::int32_t indexLeft = 0, indexRight = 0;
    std::int32_t lengthLeft = 0, lengthRight = 0;
    float outLeft = 0.0f, outRight = 0.0f;
    float timeLeft = 0.0f, timeRight = 0.0f;
    float feedback = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;
    std::unique_ptr<float[]> lineLeft;
    std::unique_ptr<float[]> lineRight;
    MBiquad highPass[2];
    MBiquad lowPass[2];
};
