#pragma once

// AVX forms of the steps of RealDft, two (re, im) pairs per register, with the conversions of R4Fft
// and the bit reversal folded into the first and last steps. Every value goes through the same IEEE
// operations as in the portable steps (no fused multiply-add; twiddles tabled at init are computed
// as the passes compute them), so the results are the same to the bit. Used only where the
// processor has AVX.
#include <cstdint>

namespace audiofft
{

// Whether the processor runs AVX code (checked once).
bool avxPassesAvailable();
// Tests only, while no transform runs: false makes avxPassesAvailable report false, to check the
// portable passes on a processor with AVX.
void allowAvxPasses(bool allowed);
// groupTwiddles as makeGroupTwiddles makes them, for the n / (4 l) groups of the pass.
void radix4MiddleStageAvx(int n, int l, double* a, const double* groupTwiddles);
// bitReverse and the passes of complexForward and complexBackward before the last one, n >= 16: the
// first pass reads pair q from pair order[q] (a bit-reversal order) of x, converted to double, or of
// source, and writes to a. Twiddles as makeFirstPassTwiddles and makeGroupTwiddles make them. Returns
// the last pass's span.
int complexPassesFromFloatAvx(int n, const float* x, const std::int32_t* order, double* a,
                              const double* firstPassTwiddles, const double* groupTwiddles);
int complexPassesGatherAvx(int n, const double* source, const std::int32_t* order, double* a,
                           const double* firstPassTwiddles, const double* groupTwiddles);
// Needs l to be a multiple of 4.
void lastPassAvx(int n, int l, double* a, bool conjugate);

// The end of the forward transform in one pass over a (left unchanged), n >= 16: realForwardPost, the
// a[0], a[1] step and the split output re[b] = float(a[2b]), im[b] = float(-a[2b + 1]) with
// re[n/2] from a[1] and im[0] = im[n/2] = 0. weights[2t], weights[2t + 1] are the split step's
// 0.5 - c[nc - t] and c[t].
void realForwardPostToSplitAvx(int n, const double* a, const double* weights, float* re, float* im);
// The start of the inverse transform in one pass, n >= 16: the split input, the a[0], a[1] step and
// realBackwardPre.
void realBackwardPreFromSplitAvx(int n, const float* re, const float* im, const double* weights, double* a);
// lastPassAvx conjugated, then out[j] = float(a[j] * scale). l a multiple of 4.
void lastPassToFloatAvx(int n, int l, const double* a, float* out, double scale);

} // namespace audiofft
