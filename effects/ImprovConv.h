#pragma once

#include "effects/Convolver.h"
#include "effects/FftConvolverBuffers.h"

#include <cstddef>

namespace fftconvolver
{

// Two-stage zero-latency convolver: a head convolver with short blocks covers the first tail block
// of the response; a near tail (short blocks, collected over one tail period and added during the
// next) covers the second; a far tail (long blocks, computed once per tail period and added two
// periods later) covers the rest. Used by one thread at a time; only init and reset allocate.
class ImprovConv
{
public:
    ImprovConv() = default;
    virtual ~ImprovConv();
    ImprovConv(const ImprovConv&) = delete;
    ImprovConv& operator=(const ImprovConv&) = delete;

    // Not on the audio thread. Head and tail sizes are rounded up to powers of two. Returns false
    // (and stays empty) when the head block is longer than the tail block.
    bool init(std::size_t headSize, std::size_t tailSize, const float* response, std::size_t responseLength);
    // Audio thread: output[0 .. count) = input convolved with the whole response, no latency;
    // input may be output.
    void process(const float* input, float* output, std::size_t count);
    // Not on the audio thread: frees everything; the convolver then outputs silence.
    void reset();

    std::size_t getHeadBlockSize() const { return headBlockSize; }
    std::size_t getTailBlockSize() const { return tailBlockSize; }
    const Convolver& getHeadConvolver() const { return headConvolver; }
    const Convolver& getNearTailConvolver() const { return nearTailConvolver; }
    const Convolver& getFarTailConvolver() const { return farTailConvolver; }
    std::size_t getTailInputSize() const { return tailInput.getSize(); }

protected:
    // Starts the far-tail block of farTailInput into farTailOutput; here it completes at once.
    virtual void runTailBlock();
    // Waits for the block started by runTailBlock; nothing to wait for here.
    virtual void awaitTailBlock();
    // farTailConvolver on the tail period in farTailInput, into farTailOutput.
    void convolveTailBlock();

private:
    std::size_t headBlockSize = 0;
    std::size_t tailBlockSize = 0;
    Convolver headConvolver;
    Convolver nearTailConvolver;
    Buffer<float> nearTailOutput;
    Buffer<float> nearTailReady;
    Convolver farTailConvolver;
    Buffer<float> farTailOutput;
    Buffer<float> farTailReady;
    Buffer<float> tailInput;
    std::size_t tailInputFill = 0;
    std::size_t readyPos = 0;
    Buffer<float> farTailInput;
    // Copy of the input of the current step, so that the head may write over an in-place input
    // before the tail steps read it.
    Buffer<float> inputCopy;
};

} // namespace fftconvolver
