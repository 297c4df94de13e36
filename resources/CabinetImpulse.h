#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The cabinet impulse response of the amp's cabinet stage, used as is at every sample rate.
// The table is a synthetic stand-in (see make_cabinet_stand_in.py); it can be replaced by any
// response of the same length in units of 2^-15.
constexpr std::size_t cabinetImpulseLength = 4352;

// The response in units of 2^-15.
extern const std::int16_t cabinetImpulseUnits[cabinetImpulseLength];

// Any thread: the response as floats (units x 2^-15), built on first use.
const std::array<float, cabinetImpulseLength>& cabinetImpulse();
