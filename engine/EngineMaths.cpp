/*
 * Fills the process-wide pitch and gain tables and picks a velocity curve row.
 */
#include "engine/EngineMaths.h"

#include "resources/VelocityCurves.h"

#include <algorithm>

float pitchRatioTable[pitchRatioTableSize];
float gainTable[gainTableSize];

void fillPitchAndGainTables()
{
    // Entry 2400 is 2^0 = 1, and entry 3600 is 2^1 = 2, twelve semitones up.
    for (int k = 0; k < pitchRatioTableSize; ++k)
        pitchRatioTable[k] = std::pow(2.0f, static_cast<float>(k - 2400) / 1200.0f);
    for (int k = 0; k < gainTableSize; ++k)
        gainTable[k] = static_cast<float>(std::pow(10.0, static_cast<double>(k - 6000) / 2000.0));
}

float velocityCurveValue(std::int32_t curveSelector, int velocity)
{
    constexpr int normal = 0, weak = 1, strong = 2;
    // Selectors 0 and 2 index their own rows; any other value falls to row 1.
    const int row = curveSelector == normal || curveSelector == strong ? curveSelector : weak;
    return velocityCurves[row][std::clamp(velocity, 0, velocityCurveLength - 1)];
}
