#include "effects/MOnePoleLowPass.h"

#include <cmath>

void MOnePoleLowPass::design(float cutoff, float sampleRate)
{
    x1 = y1 = 0.0f;
    if (!(cutoff > 0.0f && sampleRate > 0.0f))
    {
        // No design for such a cut-off or rate: the filter passes its input through.
        b0 = 1.0f;
        b1 = a1 = 0.0f;
        return;
    }
    const float k = 2.0f * sampleRate;
    const float g = k / (std::tan(6.2831855f * cutoff * (1.0f / sampleRate) * 0.5f) * k);
    b0 = b1 = 1.0f / (1.0f + g);
    a1 = (1.0f - g) / (1.0f + g);
}
