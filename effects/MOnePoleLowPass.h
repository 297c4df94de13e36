#pragma once

// First-order low-pass (bilinear transform with a prewarped cut-off) after the amp's shaper.
class MOnePoleLowPass
{
public:
    // Settings thread: designs for the cut-off at the rate (single precision) and clears the state; a
    // cut-off or rate that is not above 0 passes the input through.
    void design(float cutoff, float sampleRate);
    // Audio thread.
    float process(float w)
    {
        const float y = b0 * w + b1 * x1 - a1 * y1;
        x1 = w;
        y1 = y;
        return y;
    }

    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;
};
