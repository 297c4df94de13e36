// Any bytes as an instrument file: loading it must neither crash, hang, read out of bounds nor leak,
// and every zone it yields must read its memory and stream its blocks within bounds. The delegate
// answers no missing-sample question and cancels only at a sample named "!cancel".
//
// The voice count and block length of the settings block are cut to small values before the load
// (voices below 8, blocks below 16,384 frames; bytes of a field the file cuts short are zeroed, and
// the engine's own values, which such bytes would be read over, are reset to small ones): a valid
// file may ask for gigabytes of voice and head memory, which says nothing about the reader and
// would only exhaust the fuzzer's memory.

#include "FuzzInput.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "engine/ZRKDelegate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class SilentDelegate : public ZRKDelegate
{
public:
    bool loadProgress(float, const std::string&, const std::string& sampleName) override
    {
        return sampleName != "!cancel";
    }
    void activeGroupsChanged() override {}
    void locateMissingSample(const std::string&, char*) override {}
    void parametersChanged() override {}
};

// Position of the settings block: after magic, version, flag and two string fields of 1024 bytes.
std::size_t settingsOffset(const std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 9;
    for (int field = 0; field < 2; ++field)
    {
        std::size_t taken = 0;
        while (at < bytes.size() && taken < 1024)
        {
            ++taken;
            if (bytes[at++] == 0)
                break;
        }
    }
    return at;
}

void cutField(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t modulus)
{
    if (at >= bytes.size())
        return;
    if (at + 4 > bytes.size())
    {
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), std::uint8_t{0});
        return;
    }
    std::int32_t value = 0;
    std::memcpy(&value, &bytes[at], 4);
    value %= modulus;
    std::memcpy(&bytes[at], &value, 4);
}

void exerciseZone(MZone& zone)
{
    float left = 0, right = 0;
    zone.getFrame(0, left, right);
    zone.getFrame(zone.getHeldFrames(), left, right);
    zone.getFrame(UINT64_MAX, left, right);
    if (!zone.isStreamingZone())
        return;
    const auto values = static_cast<std::size_t>(zone.getStreamBufferLength()) *
                        static_cast<std::size_t>(zone.getNumChannels());
    std::vector<std::int16_t> ints(values);
    std::vector<float> floats(values);
    const std::uint64_t positions[] = {zone.params.start, zone.params.loopEnd, zone.params.loopEnd + 12345,
                                       UINT64_MAX - 5};
    for (std::uint64_t position : positions)
        if (zone.uses16BitSamples())
            zone.streamRead(position, ints.data());
        else
            zone.streamRead(position, floats.data());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SilentDelegate delegate;
    static MInstrument* engine = []
    {
        auto* created = new MInstrument();
        created->setDelegate(&delegate);
        return created;
    }();
    static fuzz::MemoryFile input;

    std::vector<std::uint8_t> bytes(data, data + size);
    const std::size_t block = settingsOffset(bytes);
    cutField(bytes, block + offsetof(MInstrumentParams, requestedStreamBufferLength), 16384);
    cutField(bytes, block + offsetof(MInstrumentParams, requestedVoiceCount), 8);
    input.assign(bytes.data(), bytes.size());
    engine->params.requestedVoiceCount = 1;
    engine->params.requestedStreamBufferLength = 1024;

    std::string text;
    MInstrument::readInstrumentHeader(input.path(), text, size % 2 == 0);
    engine->loadInstrument(input.path());
    for (int g = 0; g < engine->getNumGroups(); ++g)
    {
        MGroup* group = engine->getGroup(g);
        for (int z = 0; z < group->getNumZones(); ++z)
            exerciseZone(*group->getZone(z));
    }
    engine->clear();
    return 0;
}
