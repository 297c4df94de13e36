/*
 * Convolves a signal with an impulse response by uniformly partitioned FFT overlap-add. init trims
 * the response, cuts it into blocks of blockSize samples and keeps each block's zero-padded
 * spectrum of segmentSize points. process collects input into inputBlock and keeps a ring of the
 * latest segmentCount input spectra. It multiplies them with the response spectra and adds the
 * tail left by the previous block. Before init, or after reset, process writes silence.
 */
#include "effects/Convolver.h"

#include <algorithm>
#include <cmath>

namespace fftconvolver
{

std::size_t nextPowerOfTwo(std::size_t value)
{
    std::size_t power = 1;
    // The loop doubles from 1, so a value of 100 goes 1, 2, 4 ... 128.
    while (power < value)
        power <<= 1;
    return power;
}

std::size_t significantLength(const float* response, std::size_t length)
{
    while (length > 0 && std::fabs(response[length - 1]) < 1e-6f)
        --length;
    return length;
}

Convolver::~Convolver()
{
    reset();
}

void Convolver::reset()
{
    inputSpectra.clear();
    irSpectra.clear();
    olderSum.reset();
    blockSum.reset();
    transformBuffer.resize(0);
    overlapTail.resize(0);
    inputBlock.resize(0);
    blockSize = segmentSize = segmentCount = spectrumSize = 0;
    ringIndex = 0;
    inputFill = 0;
    transform.init(0);
}

bool Convolver::init(std::size_t requestedBlockSize, const float* response, std::size_t responseLength)
{
    reset();
    if (requestedBlockSize == 0)
        return false;

    const std::size_t length = significantLength(response, responseLength);
    if (length == 0)
        return true;

    // Example: a block of 100 and 300 significant samples give blockSize 128, segmentSize 256,
    // segmentCount ceil(300/128) = 3 and 129 bins. The last segment holds samples 256..299
    // followed by zeros.
    blockSize = nextPowerOfTwo(requestedBlockSize);
    segmentSize = 2 * blockSize;
    segmentCount =
        static_cast<std::size_t>(std::ceil(static_cast<float>(length) / static_cast<float>(blockSize)));
    spectrumSize = blockSize + 1;

    transform.init(segmentSize);
    transformBuffer.resize(segmentSize);

    for (std::size_t i = 0; i < segmentCount; ++i)
        inputSpectra.push_back(std::make_unique<SplitSpectrum>(spectrumSize));

    for (std::size_t i = 0; i < segmentCount; ++i)
    {
        const std::size_t begin = std::min(length, i * blockSize);
        const std::size_t end = std::min(length, (i + 1) * blockSize);
        transformBuffer.clear();
        std::copy(response + begin, response + end, transformBuffer.get());
        auto spectrum = std::make_unique<SplitSpectrum>(spectrumSize);
        transform.forward(transformBuffer.get(), spectrum->re.get(), spectrum->im.get());
        irSpectra.push_back(std::move(spectrum));
    }

    olderSum = std::make_unique<SplitSpectrum>(spectrumSize);
    blockSum = std::make_unique<SplitSpectrum>(spectrumSize);
    overlapTail.resize(blockSize);
    inputBlock.resize(blockSize);
    inputFill = 0;
    ringIndex = 0;
    return true;
}

void Convolver::process(const float* input, float* output, std::size_t count)
{
    if (segmentCount == 0)
    {
        std::fill(output, output + count, 0.0f);
        return;
    }

    std::size_t done = 0;
    while (done < count)
    {
        // Each pass fills up to the end of the current block. pos is where this pass's samples
        // land in the block.
        const std::size_t pos = inputFill;
        const std::size_t k = std::min(count - done, blockSize - pos);

        std::copy(input + done, input + done + k, inputBlock.get() + pos);

        float* buffer = transformBuffer.get();
        // The block so far, zero-padded to segmentSize, is transformed on every pass. This makes
        // the output exact without waiting for the block to fill.
        std::copy(inputBlock.get(), inputBlock.get() + blockSize, buffer);
        std::fill(buffer + blockSize, buffer + segmentSize, 0.0f);
        SplitSpectrum& current = *inputSpectra[ringIndex];
        transform.forward(buffer, current.re.get(), current.im.get());

        // The products of the older segments don't change while one block fills, so they are
        // summed only on the block's first pass. inputSpectra[(i + ringIndex) % segmentCount]
        // holds the block from i periods ago.
        if (pos == 0)
        {
            olderSum->clear();
            for (std::size_t i = 1; i < segmentCount; ++i)
                complexMultiplyAccumulate(*olderSum, *irSpectra[i],
                                          *inputSpectra[(i + ringIndex) % segmentCount]);
        }

        blockSum->copyFrom(*olderSum);
        complexMultiplyAccumulate(*blockSum, current, *irSpectra[0]);

        transform.inverse(buffer, blockSum->re.get(), blockSum->im.get());

        // Samples pos .. pos+k of this block's result are added to the tail the previous block
        // left at the same positions.
        sumArrays(output + done, buffer + pos, overlapTail.get() + pos, k);

        inputFill += k;
        if (inputFill == blockSize)
        {
            inputBlock.clear();
            inputFill = 0;
            std::copy(buffer + blockSize, buffer + segmentSize, overlapTail.get());
            // Moving ringIndex down by one makes every stored spectrum one period older in the
            // indexing above.
            ringIndex = ringIndex > 0 ? ringIndex - 1 : segmentCount - 1;
        }
        done += k;
    }
}

} // namespace fftconvolver
