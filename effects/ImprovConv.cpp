/*
 * Splits a response over three convolvers: the head takes samples 0..t, the near tail t..2t and
 * the far tail the rest, where t is the tail block size. process runs the head on every step and
 * adds the ready outputs of both tails. Tail input is collected over one tail period. The near
 * tail is convolved at each head-block boundary and the far tail once per period. Each tail's
 * output is delayed by as many periods as its part of the response starts late.
 */
#include "effects/ImprovConv.h"

#include <algorithm>

namespace fftconvolver
{

ImprovConv::~ImprovConv()
{
    reset();
}

void ImprovConv::reset()
{
    headBlockSize = 0;
    tailBlockSize = 0;
    headConvolver.reset();
    nearTailConvolver.reset();
    farTailConvolver.reset();
    nearTailOutput.resize(0);
    nearTailReady.resize(0);
    farTailOutput.resize(0);
    farTailReady.resize(0);
    tailInput.resize(0);
    farTailInput.resize(0);
    inputCopy.resize(0);
    tailInputFill = 0;
    readyPos = 0;
}

bool ImprovConv::init(std::size_t headSize, std::size_t tailSize, const float* response,
                      std::size_t responseLength)
{
    reset();
    // A head block longer than the tail block would write past the tail input.
    if (nextPowerOfTwo(headSize) > nextPowerOfTwo(tailSize))
        return false;

    const std::size_t length = significantLength(response, responseLength);
    if (length == 0)
        return true;

    // Example: sizes 100 and 1000 become 128 and 1024. A 5000-sample response then gives a head
    // over 0..1023, a near tail over 1024..2047 and a far tail over 2048..4999 in 1024-sample
    // blocks.
    headBlockSize = nextPowerOfTwo(headSize);
    tailBlockSize = nextPowerOfTwo(tailSize);
    const std::size_t b = headBlockSize;
    const std::size_t t = tailBlockSize;

    headConvolver.init(b, response, std::min(length, t));

    if (length > t)
    {
        nearTailConvolver.init(b, response + t, std::min(t, length - t));
        nearTailOutput.resize(t);
        nearTailReady.resize(t);
    }
    if (length > 2 * t)
    {
        farTailConvolver.init(t, response + 2 * t, length - 2 * t);
        farTailOutput.resize(t);
        farTailReady.resize(t);
        farTailInput.resize(t);
    }
    // Without either tail, tailInput stays empty, and process then goes straight to the head
    // convolver.
    if (nearTailReady.getSize() > 0 || farTailReady.getSize() > 0)
    {
        tailInput.resize(t);
        inputCopy.resize(b);
    }
    tailInputFill = 0;
    readyPos = 0;
    return true;
}

void ImprovConv::process(const float* input, float* output, std::size_t count)
{
    if (tailInput.getSize() == 0)
    {
        headConvolver.process(input, output, count);
        return;
    }

    const std::size_t b = headBlockSize;
    const std::size_t t = tailBlockSize;
    const bool hasNearTail = nearTailReady.getSize() > 0;
    const bool hasFarTail = farTailReady.getSize() > 0;

    std::size_t done = 0;
    while (done < count)
    {
        // Steps end at the head's block boundaries, which the head convolver keeps as well.
        const std::size_t k = std::min(count - done, b - (tailInputFill % b));
        float* y = output + done;
        float* x = inputCopy.get();
        std::copy(input + done, input + done + k, x);

        headConvolver.process(x, y, k);

        if (hasNearTail)
            for (std::size_t j = 0; j < k; ++j)
                y[j] += nearTailReady[readyPos + j];
        if (hasFarTail)
            for (std::size_t j = 0; j < k; ++j)
                y[j] += farTailReady[readyPos + j];
        readyPos += k;

        std::copy(x, x + k, tailInput.get() + tailInputFill);
        tailInputFill += k;

        // The near tail's output for this head block goes to the same offset of nearTailOutput.
        // After a full period the swap makes it ready, so it is heard during the next period, t
        // samples later, which matches its place in the response.
        if (hasNearTail && tailInputFill % b == 0)
        {
            const std::size_t from = tailInputFill - b;
            nearTailConvolver.process(tailInput.get() + from, nearTailOutput.get() + from, b);
            if (tailInputFill == t)
                nearTailReady.swap(nearTailOutput);
        }

        // The previous far block is awaited and swapped into ready before the new block starts
        // into the freed output buffer. The output from period n's input becomes ready at the end
        // of period n+1 and is heard in period n+2, 2t later. farTailInput is a copy, so tailInput
        // can refill in the meantime.
        if (hasFarTail && tailInputFill == t)
        {
            awaitTailBlock();
            farTailReady.swap(farTailOutput);
            std::copy(tailInput.get(), tailInput.get() + t, farTailInput.get());
            runTailBlock();
        }

        if (tailInputFill == t)
        {
            tailInputFill = 0;
            readyPos = 0;
        }
        done += k;
    }
}

void ImprovConv::runTailBlock()
{
    convolveTailBlock();
}

void ImprovConv::awaitTailBlock() {}

void ImprovConv::convolveTailBlock()
{
    farTailConvolver.process(farTailInput.get(), farTailOutput.get(), tailBlockSize);
}

} // namespace fftconvolver
