/*
 * Clamps each float listed in settingsFloatRanges in place, reading and writing it through memcpy
 * at its byte offset within the block.
 */
#include "engine/SettingsFloatRanges.h"

#include <algorithm>
#include <cstring>

void limitToSettingsRanges(MInstrumentParams& params)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&params);
    for (const FloatFieldRange& range : settingsFloatRanges)
    {
        float value = 0.0f;
        std::memcpy(&value, bytes + range.offset, sizeof value);
        value = std::clamp(value, range.minimum, range.maximum);
        std::memcpy(bytes + range.offset, &value, sizeof value);
    }
}
