#pragma once

// AVX forms of the complex passes of RealDft, two (re, im) pairs per register. They do the same
// IEEE operations per value as the portable passes (no fused multiply-add), so results are the
// same to the bit; they are used only where the processor has AVX.
#include <cstdint>

namespace audiofft
{

// Whether the processor runs AVX code (checked once).
bool avxPassesAvailable();
void radix4FirstStageAvx(int n, double* a, const double* twiddles);
void radix4MiddleStageAvx(int n, int l, double* a, const double* twiddles);
// Needs l to be a multiple of 4.
void lastPassAvx(int n, int l, double* a, bool conjugate);
void gatherPairsFromFloatAvx(const float* x, const std::int32_t* order, double* a, int pairs);

} // namespace audiofft
