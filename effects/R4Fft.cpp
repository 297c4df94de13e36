/*
 * Provides the FFTAbstract transform for real float signals of size N. The signal is widened to
 * double, run through the RealDft routines, and their packed layout is unpacked into re and im
 * arrays of N/2 + 1 bins. init builds the tables once per size. forward and inverse take the AVX
 * passes when useAvx allows (N of at least 16 and the passes available) and the portable passes
 * otherwise; both paths write the shared workBuffer and reorderBuffer.
 */
#include "effects/R4Fft.h"

#include "effects/RealDft.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audiofft
{
namespace
{

// re[k] = float(a[2k]), im[k] = float(-a[2k + 1]) for k < half (half even or 2).
void deinterleaveToFloat(const double* a, float* re, float* im, std::size_t half)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    // XOR with -0.0 flips only the sign bits, which negates the imaginaries. Each turn of this
    // loop handles two pairs; the scalar loop below handles an odd pair left over.
    const __m128d negate = _mm_set1_pd(-0.0);
    for (; k + 2 <= half; k += 2)
    {
        const __m128d p0 = _mm_loadu_pd(a + 2 * k), p1 = _mm_loadu_pd(a + 2 * k + 2);
        const __m128d reals = _mm_unpacklo_pd(p0, p1);
        const __m128d imaginaries = _mm_xor_pd(_mm_unpackhi_pd(p0, p1), negate);
        // _mm_storel_pi writes the two low floats of the converted register.
        _mm_storel_pi(reinterpret_cast<__m64*>(re + k), _mm_cvtpd_ps(reals));
        _mm_storel_pi(reinterpret_cast<__m64*>(im + k), _mm_cvtpd_ps(imaginaries));
    }
#endif
    for (; k < half; ++k)
    {
        re[k] = static_cast<float>(a[2 * k]);
        im[k] = static_cast<float>(-a[2 * k + 1]);
    }
}

// a[2k] = re[k], a[2k + 1] = -im[k] for k < half.
void interleaveToDouble(const float* re, const float* im, double* a, std::size_t half)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128d negate = _mm_set1_pd(-0.0);
    for (; k + 2 <= half; k += 2)
    {
        const __m128d reals =
            _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(re + k)));
        const __m128d imaginaries = _mm_xor_pd(
            _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(im + k))), negate);
        _mm_storeu_pd(a + 2 * k, _mm_unpacklo_pd(reals, imaginaries));
        _mm_storeu_pd(a + 2 * k + 2, _mm_unpackhi_pd(reals, imaginaries));
    }
#endif
    for (; k < half; ++k)
    {
        a[2 * k] = static_cast<double>(re[k]);
        a[2 * k + 1] = -static_cast<double>(im[k]);
    }
}

} // namespace

void R4Fft::init(std::size_t newSize)
{
    if (newSize == size)
        return;
    (void)avxPassesAvailable(); // settle the processor check here rather than on the audio thread
    // Example, N = 1024: workArea gets 32 + 2 = 34 entries (the two counts, then the bit-reversal
    // offsets), and table gets 512 doubles, 256 twiddles followed by 256 cosines.
    workArea.resize(static_cast<std::size_t>(std::sqrt(static_cast<double>(newSize))) + 2, 0);
    table.resize(newSize / 2);
    workBuffer.resize(newSize);
    size = newSize;

    const int twiddleCount = static_cast<int>(newSize / 4);
    const int cosineCount = static_cast<int>(newSize / 4);
    // The cosine table must be built after the twiddle table: makeTwiddleTable writes 1 into
    // workArea[1], and makeCosineTable replaces it with the cosine count that the real passes
    // read.
    makeTwiddleTable(twiddleCount, workArea.data(), table.data());
    makeCosineTable(cosineCount, workArea.data(), table.data() + twiddleCount);
    pairOrder.resize(newSize / 2);
    reorderBuffer.resize(newSize);
    splitWeights.assign(newSize / 2, 0.0);
    groupTwiddles.resize(6 * (newSize / 32));
    firstPassTwiddles.resize(3 * newSize / 2);
    // For N of 4 or less the transforms call realDft directly and need none of these tables.
    if (newSize > 4)
    {
        makePairOrder(static_cast<int>(newSize), workArea.data() + 2, pairOrder.data());
        if (newSize >= 16)
            makeFirstPassTwiddles(static_cast<int>(newSize), table.data(), firstPassTwiddles.data());
        makeGroupTwiddles(static_cast<int>(newSize / 32), table.data(), groupTwiddles.data());
        makeSplitWeights(static_cast<int>(newSize), cosineCount, table.data() + twiddleCount,
                         splitWeights.data());
    }
}

void R4Fft::forward(const float* data, float* re, float* im)
{
    if (useAvx())
        forwardAvx(data, re, im);
    else
        forwardPortable(data, re, im);
}

void R4Fft::inverse(float* data, const float* re, const float* im)
{
    if (useAvx())
        inverseAvx(data, re, im);
    else
        inversePortable(data, re, im);
}

void R4Fft::forwardAvx(const float* data, float* re, float* im)
{
    const int n = static_cast<int>(size);
    double* a = workBuffer.data();
    // The returned l is the span of the last pass, which lastPassAvx takes.
    const int l = complexPassesFromFloatAvx(n, data, pairOrder.data(), a, firstPassTwiddles.data(),
                                            groupTwiddles.data());
    lastPassAvx(n, l, a, false);
    realForwardPostToSplitAvx(n, a, splitWeights.data(), re, im);
}

void R4Fft::inverseAvx(float* data, const float* re, const float* im)
{
    const int n = static_cast<int>(size);
    double* spectrum = reorderBuffer.data();
    double* a = workBuffer.data();
    realBackwardPreFromSplitAvx(n, re, im, splitWeights.data(), spectrum);
    const int l = complexPassesGatherAvx(n, spectrum, pairOrder.data(), a, firstPassTwiddles.data(),
                                         groupTwiddles.data());
    // The last AVX pass also narrows to float, with the same 2/N factor that inversePortable
    // applies through scaleToFloat.
    lastPassToFloatAvx(n, l, a, data, 2.0 / static_cast<double>(size));
}

void R4Fft::forwardPortable(const float* data, float* re, float* im)
{
    const std::size_t half = size / 2;
    const int n = static_cast<int>(size);
    double* a = workBuffer.data();
    if (n > 4)
    {
        // The pairs are gathered in bit-reversed order while they are widened to double, so the
        // in-place bitReverse inside realDft is skipped.
        gatherPairsFromFloat(data, pairOrder.data(), a, n / 2);
        realDftForwardReordered(n, a, workArea.data(), table.data());
    }
    else
    {
        for (std::size_t j = 0; j < size; ++j)
            a[j] = static_cast<double>(data[j]);
        realDft(n, 1, a, workArea.data(), table.data());
    }

    deinterleaveToFloat(a, re, im, half);
    // The packed array holds the real Nyquist term in a[1], which the deinterleave stored negated
    // in im[0]; negating it again gives re[half] = a[1]. The DC and Nyquist bins are real, so both
    // of their imaginaries are set to 0.
    re[half] = -im[0];
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void R4Fft::inversePortable(float* data, const float* re, const float* im)
{
    const std::size_t half = size / 2;
    const int n = static_cast<int>(size);
    double* a = workBuffer.data();
    // Above N = 4 the spectrum goes to reorderBuffer, because gatherPairs copies it into
    // workBuffer in a new order and cannot do so in place.
    double* spectrum = n > 4 ? reorderBuffer.data() : a;
    interleaveToDouble(re, im, spectrum, half);
    // Overwrites the negated im[0] that the interleave wrote: slot 1 of the packed layout carries
    // the Nyquist real part.
    spectrum[1] = static_cast<double>(re[half]);
    if (n > 4)
    {
        realDftBackwardBeforeReorder(n, spectrum, workArea.data(), table.data());
        gatherPairs(spectrum, pairOrder.data(), a, n / 2);
        complexBackward(n, a, table.data());
    }
    else
    {
        realDft(n, -1, a, workArea.data(), table.data());
    }

    scaleToFloat(data, a, 2.0 / static_cast<double>(size), size);
}

void scaleToFloat(float* destination, const double* source, double scale, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i] * scale);
}

} // namespace audiofft
