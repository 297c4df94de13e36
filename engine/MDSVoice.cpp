#include "engine/MDSVoice.h"

#include "engine/MInstrument.h"
#include "engine/RelaxedAccess.h"
#include "engine/StreamingThread.h"

void MDSVoice::allocateStreamBuffers(const MInstrument& instrument)
{
    const std::int32_t length = relaxedLoad(instrument.params.streamBufferLength);
    const bool int16 = relaxedLoad(instrument.params.stream16Bit) != 0;
    for (int half = 0; half < 2; ++half)
    {
        floatHalves[half].reset();
        int16Halves[half].reset();
    }
    halfLength = length < 1 ? 0 : length;
    if (halfLength == 0)
        return;

    const auto values = static_cast<std::size_t>(halfLength) * 2;
    for (int half = 0; half < 2; ++half)
    {
        if (int16)
            int16Halves[half] = std::make_unique<std::int16_t[]>(values);
        else
            floatHalves[half] = std::make_unique<float[]>(values);
    }
}

void MDSVoice::requestRefill(int half)
{
    pendingRefills.fetch_add(1, std::memory_order_acq_rel);
    requestedHalf.store(half, std::memory_order_release);
    signalStreamThread();
}
