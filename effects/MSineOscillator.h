#pragma once

#include <cmath>

// Single-precision sine oscillator that sweeps a chorus delay.
class MSineOscillator
{
public:
    MSineOscillator() { updateIncrement(); }

    // Audio thread: sin(phase), then the phase advances and wraps into [0, 2 pi).
    float nextSample()
    {
        const float out = std::sin(phase);
        phase += increment;
        if (phase >= twoPi)
        {
            phase -= twoPi;
            // Only increments above 2 pi get here; take the remainder instead of looping.
            if (phase >= twoPi)
                phase = std::fmod(phase, twoPi);
        }
        return out;
    }
    // Settings thread: the phase runs on.
    void setFrequency(float hz)
    {
        frequency = hz;
        updateIncrement();
    }
    void setSampleRate(double rate)
    {
        sampleRate = static_cast<float>(rate);
        updateIncrement();
    }
    // A rate that is not above 0 stops the sweep (an infinite step would leave the phase NaN for good).
    void updateIncrement() { increment = sampleRate > 0.0f ? frequency * twoPi / sampleRate : 0.0f; }

    float twoPi = 6.2831855f;
    float frequency = 440.0f;
    float phase = 0.0f;
    float sampleRate = 44100.0f;
    float increment = 0.0f;
};
