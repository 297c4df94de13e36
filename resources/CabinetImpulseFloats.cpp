/*
 * Divides each 16-bit unit by 32768 into a float table (16384 becomes 0.5), built once in a
 * function-local static on the first call and returned by reference afterwards.
 */
#include "resources/CabinetImpulse.h"

const std::array<float, cabinetImpulseLength>& cabinetImpulse()
{
    static const std::array<float, cabinetImpulseLength> samples = []
    {
        std::array<float, cabinetImpulseLength> result{};
        for (std::size_t i = 0; i < cabinetImpulseLength; ++i)
            result[i] = static_cast<float>(cabinetImpulseUnits[i]) / 32768.0f;
        return result;
    }();
    return samples;
}
