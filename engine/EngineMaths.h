#pragma once

// Maths shared by the voices and the engine, all in single precision: 4-point interpolation, dB to
// gain and semitones to pitch ratio through process-wide tables, and the velocity curves.

#include <cmath>
#include <cstdint>
#include <type_traits>

inline constexpr int pitchRatioTableSize = 4801;
inline constexpr int gainTableSize = 6001;

// Entry k is 2^((k - 2400) / 1200): one per cent from -24 to +24 semitones.
extern float pitchRatioTable[pitchRatioTableSize];
// Entry k is 10^((k - 6000) / 2000): one per 0.01 dB from -60 dB to 0 dB.
extern float gainTable[gainTableSize];

// Any thread, while no voice or engine reads the tables: the engine calls it when the first engine
// instance of the module starts (again when a first instance follows the end of the last one),
// under the lock that counts the instances. The tables are zero until then. Allocates nothing.
void fillPitchAndGainTables();

// Any thread. Value at fraction x (0..1) between y0 and y1 from the four frames around it: 0 linear,
// 1 4-point Catmull-Rom, 2 the 4-point third-order "optimal" polynomial for 2x-oversampled data; any
// other mode gives 0. Mode 2 does not pass through y0 at x = 0, so a caller at a whole frame position
// reads the frame itself instead of interpolating. `Value` is float or a vector of floats (several
// channels or frames at once, each lane through exactly the operations of the float form); `Fraction`
// is float or a vector of the same lanes. interpolateValuesIn takes the mode as a constant;
// interpolateValuesInto is the same with its vectors by reference, for code compiled for wider vectors
// than its callee, whose vectors must not cross a call by value.
template <std::int32_t Mode, typename Value, typename Fraction>
[[gnu::always_inline]] inline void interpolateValuesInto(Value& result, const Fraction& x,
                                                         const Value& yMinus1, const Value& y0,
                                                         const Value& y1, const Value& y2)
{
    if constexpr (Mode == 0) // linear
    {
        result = (y1 - y0) * x + y0;
    }
    else if constexpr (Mode == 1) // Catmull-Rom
    {
        const Value c0 = y0;
        const Value c1 = (y1 - yMinus1) / 2.0f;
        const Value c2 = yMinus1 - 2.5f * y0 + 2.0f * y1 - y2 / 2.0f;
        const Value c3 = 1.5f * (y0 - y1) + (y2 - yMinus1) / 2.0f;
        result = ((c3 * x + c2) * x + c1) * x + c0;
    }
    else if constexpr (Mode == 2) // optimal, in the form centred between y0 and y1
    {
        const Fraction z = x - 0.5f;
        const Value even1 = y0 + y1;
        const Value odd1 = y1 - y0;
        const Value even2 = yMinus1 + y2;
        const Value odd2 = y2 - yMinus1;
        const Value c0 = 0.45868972f * even1 + 0.04131402f * even2;
        const Value c1 = 0.48068026f * odd1 + 0.17577925f * odd2;
        const Value c2 = -0.246185f * even1 + 0.24614027f * even2;
        const Value c3 = -0.36030924f * odd1 + 0.10174986f * odd2;
        result = ((c3 * z + c2) * z + c1) * z + c0;
    }
    else
    {
        result = Value{};
    }
}

template <std::int32_t Mode, typename Value, typename Fraction>
[[gnu::always_inline]] inline Value interpolateValuesIn(Fraction x, Value yMinus1, Value y0, Value y1,
                                                        Value y2)
{
    Value result;
    interpolateValuesInto<Mode>(result, x, yMinus1, y0, y1, y2);
    return result;
}

// Any thread: `body` called with the interpolation mode as a compile-time constant (-1 for a mode
// that gives 0), so that a loop over many frames holds no switch and keeps the mode's constants at hand.
template <typename Body> inline decltype(auto) withInterpolationMode(std::int32_t mode, Body&& body)
{
    switch (mode)
    {
    case 0:
        return body(std::integral_constant<std::int32_t, 0>{});
    case 1:
        return body(std::integral_constant<std::int32_t, 1>{});
    case 2:
        return body(std::integral_constant<std::int32_t, 2>{});
    default:
        return body(std::integral_constant<std::int32_t, -1>{});
    }
}

// Any thread: interpolateValuesIn by a mode known at run time.
template <typename Value, typename Fraction>
inline Value interpolateValues(Fraction x, Value yMinus1, Value y0, Value y1, Value y2, std::int32_t mode)
{
    return withInterpolationMode(mode, [&](auto constantMode)
                                 { return interpolateValuesIn<constantMode()>(x, yMinus1, y0, y1, y2); });
}

// Any thread: interpolateValues for one channel.
inline float interpolateSample(float x, float yMinus1, float y0, float y1, float y2, std::int32_t mode)
{
    return interpolateValues(x, yMinus1, y0, y1, y2, mode);
}

// Any thread, after fillPitchAndGainTables. Within -60..0 dB the table entry of the level cut toward
// zero to 0.01 dB; outside it 10^(dB / 20).
inline float dbToGain(float db)
{
    if (db >= -60.0f && db <= 0.0f)
        return gainTable[6000 - static_cast<int>(-100.0f * db)];
    return std::pow(10.0f, db / 20.0f);
}

// Any thread, after fillPitchAndGainTables. Within -24..24 semitones the table entry of the interval
// cut toward zero to whole cents; outside it 2^(semitones / 12).
inline float semitonesToRatio(float semitones)
{
    if (semitones >= -24.0f && semitones <= 24.0f)
        return pitchRatioTable[2400 - static_cast<int>(-100.0f * semitones)];
    return std::pow(2.0f, semitones / 12.0f);
}

// Any thread. Level 0..1 of `velocity` on a curve: selector 0 "Normal", 2 "Strong", any other
// "Weak". Velocities outside 0..127 count as the nearest end.
float velocityCurveValue(std::int32_t curveSelector, int velocity);
