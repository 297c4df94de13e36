#pragma once

#include "effects/FftConvolverBuffers.h"
#include "effects/R4Fft.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace fftconvolver
{

// Uniformly partitioned overlap-add convolver with zero latency: the partly filled input block is
// transformed on every call, so any number of samples per call (also one) gets its exact output.
// Used by one thread at a time; only init and reset allocate or free.
class Convolver
{
public:
    Convolver() = default;
    virtual ~Convolver();
    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // Not on the audio thread. Cuts `response` into blocks of the next power of two >= blockSize,
    // after dropping trailing samples below 1e-6. Returns false only for a block size of 0 (the
    // convolver is then empty); a negligible response leaves it empty and silent.
    bool init(std::size_t blockSize, const float* response, std::size_t responseLength);
    // Audio thread: output[0 .. count) = input convolved with the response; input may be output.
    void process(const float* input, float* output, std::size_t count);
    // Not on the audio thread: frees everything; the convolver then outputs silence.
    void reset();

    std::size_t getBlockSize() const { return blockSize; }
    std::size_t getSegmentSize() const { return segmentSize; }
    std::size_t getSegmentCount() const { return segmentCount; }
    std::size_t getSpectrumSize() const { return spectrumSize; }

private:
    std::size_t blockSize = 0;
    std::size_t segmentSize = 0;
    std::size_t segmentCount = 0;
    std::size_t spectrumSize = 0;
    std::vector<std::unique_ptr<SplitSpectrum>> inputSpectra;
    std::vector<std::unique_ptr<SplitSpectrum>> irSpectra;
    Buffer<float> transformBuffer;
    audiofft::R4Fft transform;
    std::unique_ptr<SplitSpectrum> olderSum;
    std::unique_ptr<SplitSpectrum> blockSum;
    Buffer<float> overlapTail;
    std::size_t ringIndex = 0;
    Buffer<float> inputBlock;
    std::size_t inputFill = 0;
};

// Smallest power of two >= value (1 for 0).
std::size_t nextPowerOfTwo(std::size_t value);
// Length of `response` without its trailing samples below 1e-6 in magnitude.
std::size_t significantLength(const float* response, std::size_t length);

} // namespace fftconvolver
