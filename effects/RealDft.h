#pragma once

#include <cstdint>

// The steps of the radix-4 real DFT behind R4Fft, on double arrays in place. `n` counts doubles;
// the complex steps see them as n/2 interleaved (re, im) pairs. The forward complex transform uses
// the positive exponent; R4Fft turns the result into the usual negative-exponent spectrum.
namespace audiofft
{

// Real DFT of n points (n a power of two, at least 4) with the tables that init built.
// direction +1: a[2k] = sum a[j] cos(2 pi jk/n), a[2k+1] = sum a[j] sin(2 pi jk/n) (0 < k < n/2),
// a[1] = sum a[j] cos(pi j). direction -1: the inverse, scaled by n/2.
void realDft(int n, int direction, double* a, std::int32_t* workArea, const double* table);

// Quarter-circle twiddles e^(2 pi i m / (2 nw)), m < nw/2, in bit-reversed order; sets workArea[0..1].
void makeTwiddleTable(int nw, std::int32_t* workArea, double* twiddles);
// Weights of the real split steps; sets workArea[1].
void makeCosineTable(int nc, std::int32_t* workArea, double* cosines);
// Bit-reversal permutation of n/2 complex values; offsets is scratch of about sqrt(n) entries.
void bitReverse(int n, std::int32_t* offsets, double* a);
// Complex FFT of n/2 bit-reversed pairs, positive exponent.
void complexForward(int n, double* a, const double* twiddles);
// The same passes, conjugated at the last one: with conjugated input this is the inverse transform.
void complexBackward(int n, double* a, const double* twiddles);
// First radix-4 pass (span 1) and a later one (span l doubles), both with twiddles, in portable code.
void radix4FirstStage(int n, double* a, const double* twiddles);
void radix4MiddleStage(int n, int l, double* a, const double* twiddles);
// The last pass of complexForward (conjugate false) or complexBackward (true), span l doubles.
void lastPassPortable(int n, int l, double* a, bool conjugate);
// The permutation bitReverse applies to the n/2 pairs: afterwards pair q holds the pair that was at
// order[q]. offsets is bitReverse's scratch.
void makePairOrder(int n, std::int32_t* offsets, std::int32_t* order);
// a[2q + t] := double(x[2 order[q] + t]): the conversion to double and bitReverse in one pass.
void gatherPairsFromFloat(const float* x, const std::int32_t* order, double* a, int pairs);
// a[2q + t] := source[2 order[q] + t] (source and a apart).
void gatherPairs(const double* source, const std::int32_t* order, double* a, int pairs);
// realDft direction +1 for n > 4 on data that bitReverse has already reordered.
void realDftForwardReordered(int n, double* a, const std::int32_t* workArea, const double* table);
// realDft direction -1 for n > 4 up to its bitReverse (complexBackward follows it).
void realDftBackwardBeforeReorder(int n, double* a, const std::int32_t* workArea, const double* table);
// The twiddles of radix-4 group g as six doubles: w1 (re, im), w2 and their product w3, computed as
// the passes compute them.
void makeGroupTwiddles(int groups, const double* twiddles, double* out);
// The same for the n/8 groups of the first pass, laid out for two groups per vector: for groups
// g and g + 1 (g even), 24 doubles: w1 re (g, g, g + 1, g + 1), w1 im, w2 re, w2 im, w3 re, w3 im.
void makeFirstPassTwiddles(int n, const double* twiddles, double* out);
// weights[2t], weights[2t + 1] := 0.5 - c[nc - kk], c[kk] for the t-th step of the split steps.
void makeSplitWeights(int n, int nc, const double* cosines, double* weights);
// Turn the complex FFT of the packed pairs into the real spectrum, and back (conjugated).
void realForwardPost(int n, double* a, int nc, const double* cosines);
void realBackwardPre(int n, double* a, int nc, const double* cosines);

} // namespace audiofft
