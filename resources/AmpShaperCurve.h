#pragma once

#include <array>
#include <cstddef>

// Waveshaper of the amp stage: entry k holds f((k - 5000) / 1000) for x from -5 to 5 in steps of
// 0.001, where y = f(x) solves x = y + 0.02 sinh(y / 0.026), the transfer curve of a diode-pair
// clipper. Odd, increasing, ending at +-0.16073039.
constexpr std::size_t ampShaperCurveLength = 10001;
constexpr std::size_t ampShaperCurveCentre = 5000;

// Any thread: the curve, computed on first use (a few milliseconds; touch it before real time).
const std::array<float, ampShaperCurveLength>& ampShaperCurve();

// Any thread: the exact solution y of x = y + 0.02 sinh(y / 0.026), in double precision.
double diodeClipperOutput(double x);
