#pragma once

#include <cstddef>

namespace audiofft
{

// A real transform of N points to a split spectrum of N/2 + 1 bins (re, im) and back.
// An instance is used by one thread at a time.
class FFTAbstract
{
public:
    virtual ~FFTAbstract() = default;
    // Any thread, not while the instance transforms. Sizes the transform (a power of two, at least 4).
    virtual void init(std::size_t size) = 0;
    // Unscaled forward DFT with a negative exponent. im[0] and im[N/2] come out 0.
    virtual void forward(const float* data, float* re, float* im) = 0;
    // Exact inverse of forward (scaled by 1/N). im[0] and im[N/2] are ignored.
    virtual void inverse(float* data, const float* re, const float* im) = 0;
};

} // namespace audiofft
