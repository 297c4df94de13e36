#pragma once

#include "effects/FFTAbstract.h"

#include <cstdint>
#include <vector>

namespace audiofft
{

// Radix-4 real DFT computed in double precision between single-precision input and output.
// Only init allocates; forward and inverse share the work buffer, so one thread at a time.
class R4Fft : public FFTAbstract
{
public:
    R4Fft() = default;
    ~R4Fft() override = default;

    // Any thread, not while the instance transforms. Does nothing when the size is unchanged.
    void init(std::size_t size) override;
    // Audio thread (or the convolver's owner): X[k] = sum x[j] e^(-2 pi i j k / N), k = 0 .. N/2.
    void forward(const float* data, float* re, float* im) override;
    // Audio thread (or the convolver's owner): the inverse of forward, scaled by 1/N.
    void inverse(float* data, const float* re, const float* im) override;

    std::size_t getSize() const { return size; }

private:
    std::size_t size = 0;
    std::vector<std::int32_t> workArea; // [0] twiddle count, [1] cosine count, then bit-reversal offsets
    std::vector<double> table;          // twiddle table (N/4) followed by the cosine table (N/4)
    std::vector<double> workBuffer;     // N values being transformed
    // The bit-reversal permutation of the N/2 pairs, applied while copying between the buffers.
    std::vector<std::int32_t> pairOrder;
    std::vector<double> reorderBuffer;     // N values: the inverse before its reordering
    std::vector<double> firstPassTwiddles; // twiddles of the first radix-4 pass, laid out for AVX
    std::vector<double> groupTwiddles;     // twiddles of the radix-4 groups, six per group
    std::vector<double> splitWeights;      // N/2 weights of the real split steps, in pairs
};

// Any thread: destination[i] = float(source[i] * scale).
void scaleToFloat(float* destination, const double* source, double scale, std::size_t count);

} // namespace audiofft
