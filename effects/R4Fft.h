#pragma once

#include "effects/FFTAbstract.h"
#include "effects/RealDftAvx.h"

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
    void forwardAvx(const float* data, float* re, float* im);
    void forwardPortable(const float* data, float* re, float* im);
    void inverseAvx(float* data, const float* re, const float* im);
    void inversePortable(float* data, const float* re, const float* im);
    bool useAvx() const { return size >= 16 && avxPassesAvailable(); }

    std::size_t size = 0;
    std::vector<std::int32_t> workArea; // [0] twiddle count, [1] cosine count, then bit-reversal offsets
    std::vector<double> table;          // twiddle table (N/4) followed by the cosine table (N/4)
    std::vector<double> workBuffer;     // N values being transformed
    // Built by init for the transforms' own use: the bit-reversal order of the N/2 pairs (applied
    // while copying between buffers), the inverse's data before that reordering, and twiddles and
    // weights laid out for the passes.
    std::vector<std::int32_t> pairOrder;
    std::vector<double> reorderBuffer;     // N values
    std::vector<double> firstPassTwiddles; // first radix-4 pass, AVX layout (24 per two groups)
    std::vector<double> groupTwiddles;     // later radix-4 passes, six per group
    std::vector<double> splitWeights;      // real split steps, N/2 values in pairs
};

// Any thread: destination[i] = float(source[i] * scale).
void scaleToFloat(float* destination, const double* source, double scale, std::size_t count);

} // namespace audiofft
