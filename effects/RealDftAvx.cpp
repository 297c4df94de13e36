/*
 * AVX versions of the RealDft steps, two complex pairs per 256-bit vector, built only on x86 and
 * enabled function by function with a target attribute. avxPassesAvailable combines a one-time CPU
 * check with a runtime switch. The other AVX functions run AVX instructions unconditionally, so
 * they are usable only where it returns true. The passes chain through the span l: passesButLast
 * (via complexPassesFromFloatAvx or complexPassesGatherAvx) gathers the input in bit-reversal
 * order and runs every pass but the last, returning l; lastPassAvx or lastPassToFloatAvx then
 * finishes with that l. realForwardPostToSplitAvx and realBackwardPreFromSplitAvx convert between
 * the packed spectrum and split float re/im arrays whose imaginary parts are stored negated.
 */
#include "effects/RealDftAvx.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <atomic>
#include <cstddef>

// Lets these functions use AVX intrinsics while the rest of the build targets the baseline
// instruction set; running them on a CPU without AVX faults.
#define AUDIOFFT_AVX __attribute__((target("avx")))

namespace audiofft
{
namespace
{

using Quad = __m256d;

// Unaligned load and store, so the double arrays need no 32-byte alignment.
AUDIOFFT_AVX inline Quad load(const double* a)
{
    return _mm256_loadu_pd(a);
}
AUDIOFFT_AVX inline void store(double* a, Quad v)
{
    _mm256_storeu_pd(a, v);
}
AUDIOFFT_AVX inline Quad swapHalves(Quad v)
{
    // Immediate 0x5 swaps the two doubles inside each 128-bit lane, so (re, im) becomes (im, re)
    // for both pairs.
    return _mm256_permute_pd(v, 0x5);
}
// (a.re - b.re, a.im + b.im) per pair
AUDIOFFT_AVX inline Quad subAdd(Quad a, Quad b)
{
    return _mm256_addsub_pd(a, b);
}
// (a.re + b.re, a.im - b.im) per pair
AUDIOFFT_AVX inline Quad addSub(Quad a, Quad b)
{
    // _mm256_set_pd lists lanes from high to low, so the -0.0 sign bits land on lanes 3 and 1, the
    // imaginary parts; the XOR flips their sign before the add.
    return _mm256_add_pd(a, _mm256_xor_pd(b, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)));
}
AUDIOFFT_AVX inline Quad multiply(Quad wr, Quad wi, Quad y)
{
    // Complex product w*y per pair: wr*y gives (wr yr, wr yi), wi times the swapped y gives (wi
    // yi, wi yr), and subAdd yields (wr yr - wi yi, wr yi + wi yr). wr and wi must repeat each
    // pair's twiddle part in both of its lanes.
    return subAdd(_mm256_mul_pd(wr, y), _mm256_mul_pd(wi, swapHalves(y)));
}

struct Outputs
{
    // Output k of the butterfly, holding that output for both pairs fed in.
    Quad o0, o1, o2, o3;
};

// The radix-4 butterfly of RealDft on two pairs at once, twiddles per pair.
AUDIOFFT_AVX inline Outputs butterfly(Quad a0, Quad a1, Quad a2, Quad a3, Quad w1r, Quad w1i, Quad w2r,
                                      Quad w2i, Quad w3r, Quad w3i)
{
    const Quad x0 = _mm256_add_pd(a0, a1);
    const Quad x1 = _mm256_sub_pd(a0, a1);
    const Quad x2 = _mm256_add_pd(a2, a3);
    // Swapping a2 - a3 lets subAdd and addSub below form x1 + i(a2 - a3) and x1 - i(a2 - a3), the
    // positive-exponent forms.
    const Quad x3 = swapHalves(_mm256_sub_pd(a2, a3));
    // o0 = x0 + x2 takes no twiddle; o1, o2 and o3 are multiplied by w1, w2 and w3.
    return {_mm256_add_pd(x0, x2), multiply(w1r, w1i, subAdd(x1, x3)),
            multiply(w2r, w2i, _mm256_sub_pd(x0, x2)), multiply(w3r, w3i, addSub(x1, x3))};
}

AUDIOFFT_AVX bool detectAvx()
{
    // Fills the CPU feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

// Runtime switch set by allowAvxPasses; relaxed order is enough because no other data is published
// with it.
std::atomic<bool> avxAllowed{true};

} // namespace

bool avxPassesAvailable()
{
    // Detection runs once, at the first call, through function-local static initialization. The
    // switch is read on every call, so allowAvxPasses takes effect at the next check.
    static const bool available = detectAvx();
    return available && avxAllowed.load(std::memory_order_relaxed);
}

void allowAvxPasses(bool allowed)
{
    avxAllowed.store(allowed, std::memory_order_relaxed);
}

namespace
{

// Butterfly outputs of two groups (one per lane half) in memory order: pairs 0-1 and 2-3 of the
// first group, then of the second.
AUDIOFFT_AVX inline Outputs memoryOrder(const Outputs& o)
{
    // Immediate 0x20 joins the low 128-bit halves (the first group's outputs) and 0x31 the high
    // halves (the second group's), giving four contiguous runs of 4 doubles.
    return {_mm256_permute2f128_pd(o.o0, o.o1, 0x20), _mm256_permute2f128_pd(o.o2, o.o3, 0x20),
            _mm256_permute2f128_pd(o.o0, o.o1, 0x31), _mm256_permute2f128_pd(o.o2, o.o3, 0x31)};
}

// The first radix-4 pass on groups g and g + 1 (g even), with their twiddles from
// makeFirstPassTwiddles at w: ak holds pair k of both groups.
AUDIOFFT_AVX inline Outputs firstStageTwoGroupsTabled(const double* w, Quad a0, Quad a1, Quad a2, Quad a3)
{
    // Each of the six twiddle parts takes 4 doubles, lane by lane for the two groups; the caller
    // advances w by 12 doubles per group.
    return memoryOrder(butterfly(a0, a1, a2, a3, load(w), load(w + 4), load(w + 8), load(w + 12),
                                 load(w + 16), load(w + 20)));
}

AUDIOFFT_AVX inline void storeFour(double* base, const Outputs& o)
{
    store(base, o.o0);
    store(base + 4, o.o1);
    store(base + 8, o.o2);
    store(base + 12, o.o3);
}

struct FloatPairs
{
    const float* x;
    // Pairs p0 and p1 converted to double.
    AUDIOFFT_AVX Quad operator()(std::ptrdiff_t p0, std::ptrdiff_t p1) const
    {
        // Reads one pair (two floats) into the low 64 bits and another into the high 64 bits, so
        // the pairs need not be adjacent; widening gives (re0, im0, re1, im1) as doubles.
        const __m128 low = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(x + 2 * p0));
        return _mm256_cvtps_pd(_mm_loadh_pi(low, reinterpret_cast<const __m64*>(x + 2 * p1)));
    }
};

struct DoublePairs
{
    const double* x;
    AUDIOFFT_AVX Quad operator()(std::ptrdiff_t p0, std::ptrdiff_t p1) const
    {
        // Same as FloatPairs for a double source: pair p0 in the low half, p1 in the high half.
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(x + 2 * p0)),
                                    _mm_loadu_pd(x + 2 * p1), 1);
    }
};

// bitReverse, the first pass and the pass of span 8 in one sweep over blocks of 32 doubles, n >= 64.
// Pair q of the reordered data is pair order[q] of the source. In a bit-reversal order,
// order[4g + k] = order[4g] + order[k] for k < 4, and order[q + 4] = order[q] + order[4] when bit 2
// of q is clear, so one table entry locates the eight pairs of two groups.
template <typename Source>
AUDIOFFT_AVX inline void firstTwoStages(int n, Source source, const std::int32_t* order, double* a,
                                        const double* firstPassTwiddles, const double* groupTwiddles)
{
    // Source offsets of pairs 1 to 4 relative to a group's first pair, by the identities above.
    const std::ptrdiff_t c1 = order[1], c2 = order[2], c3 = order[3], c4 = order[4];
    // Each block is 32 doubles (16 pairs): four first-pass groups, which together form one group
    // of the span-8 pass. Example: n = 64 gives 2 blocks.
    const int blocks = n >> 5;
    for (int block = 0; block < blocks; ++block)
    {
        Outputs s[2];
        for (int h = 0; h < 2; ++h)
        {
            const int g = 4 * block + 2 * h;
            // g is even, so bit 2 of 4g is clear and group g + 1 starts at b + c4; this single
            // lookup places all eight pairs.
            const std::ptrdiff_t b = order[4 * static_cast<std::ptrdiff_t>(g)];
            s[h] = firstStageTwoGroupsTabled(firstPassTwiddles + 12 * static_cast<std::ptrdiff_t>(g),
                                             source(b, b + c4), source(b + c1, b + c4 + c1),
                                             source(b + c2, b + c4 + c2), source(b + c3, b + c4 + c3));
        }
        // The span-8 pass has n/32 groups, one per block, so its twiddles sit at index block and
        // are shared by every pair of the block.
        const double* w = groupTwiddles + 6 * static_cast<std::ptrdiff_t>(block);
        const Quad w1r = _mm256_broadcast_sd(w), w1i = _mm256_broadcast_sd(w + 1);
        const Quad w2r = _mm256_broadcast_sd(w + 2), w2i = _mm256_broadcast_sd(w + 3);
        const Quad w3r = _mm256_broadcast_sd(w + 4), w3i = _mm256_broadcast_sd(w + 5);
        double* p = a + 32 * static_cast<std::ptrdiff_t>(block);
        // The span-8 butterfly reads doubles j, j + 8, j + 16 and j + 24. For j in 0..3 these are
        // the .o0/.o2 runs (even), and for j in 4..7 the .o1/.o3 runs (odd), so first-pass results
        // never return to memory before this pass.
        const Outputs even = butterfly(s[0].o0, s[0].o2, s[1].o0, s[1].o2, w1r, w1i, w2r, w2i, w3r, w3i);
        const Outputs odd = butterfly(s[0].o1, s[0].o3, s[1].o1, s[1].o3, w1r, w1i, w2r, w2i, w3r, w3i);
        // Output k of the butterfly at j lands at double 8k + j of the block.
        store(p, even.o0);
        store(p + 4, odd.o0);
        store(p + 8, even.o1);
        store(p + 12, odd.o1);
        store(p + 16, even.o2);
        store(p + 20, odd.o2);
        store(p + 24, even.o3);
        store(p + 28, odd.o3);
    }
}

template <typename Source>
AUDIOFFT_AVX inline void firstStageOnly(int n, Source source, const std::int32_t* order, double* a,
                                        const double* firstPassTwiddles)
{
    // Runs only when n is at most 32, where the span-8 pass is the last. Each step reads the eight
    // source pairs of groups g and g + 1 straight from order and writes their 16 doubles
    // contiguously.
    const int groups = n >> 3;
    for (int g = 0; g < groups; g += 2)
    {
        const std::int32_t* o = order + 4 * static_cast<std::ptrdiff_t>(g);
        storeFour(a + 8 * static_cast<std::ptrdiff_t>(g),
                  firstStageTwoGroupsTabled(firstPassTwiddles + 12 * static_cast<std::ptrdiff_t>(g),
                                            source(o[0], o[4]), source(o[1], o[5]), source(o[2], o[6]),
                                            source(o[3], o[7])));
    }
}

// The passes of complexForward and complexBackward before the last one, the first reading through
// order from source; returns the last pass's span.
template <typename Source>
AUDIOFFT_AVX inline int passesButLast(int n, Source source, const std::int32_t* order, double* a,
                                      const double* firstPassTwiddles, const double* groupTwiddles)
{
    // l is the next pass's span in doubles; the first pass uses span 2, so after it the span is 8.
    // The span-8 pass is fused with the first whenever another pass follows it (n > 32).
    int l = 8;
    if ((l << 2) < n)
    {
        firstTwoStages(n, source, order, a, firstPassTwiddles, groupTwiddles);
        l = 32;
    }
    else
    {
        firstStageOnly(n, source, order, a, firstPassTwiddles);
    }
    // Middle passes run while 4l < n. The remaining span belongs to the last pass: radix-4 if 4l
    // == n, otherwise radix-2 with 2l == n. Example: n = 256 fuses spans 2 and 8, runs span 32 and
    // returns 128 (radix-2 last); n = 128 returns 32 (radix-4 last).
    while ((l << 2) < n)
    {
        radix4MiddleStageAvx(n, l, a, groupTwiddles);
        l <<= 2;
    }
    return l;
}

} // namespace

// Entry point for float input: the conversion and the gather fold into the first pass's loads.
AUDIOFFT_AVX int complexPassesFromFloatAvx(int n, const float* x, const std::int32_t* order, double* a,
                                           const double* firstPassTwiddles, const double* groupTwiddles)
{
    return passesButLast(n, FloatPairs{x}, order, a, firstPassTwiddles, groupTwiddles);
}

// Same for a double source; source is read through order while a is written, so the two must not
// overlap.
AUDIOFFT_AVX int complexPassesGatherAvx(int n, const double* source, const std::int32_t* order, double* a,
                                        const double* firstPassTwiddles, const double* groupTwiddles)
{
    return passesButLast(n, DoublePairs{source}, order, a, firstPassTwiddles, groupTwiddles);
}

AUDIOFFT_AVX void radix4MiddleStageAvx(int n, int l, double* a, const double* groupTwiddles)
{
    // A group spans 4l doubles; its four butterfly inputs lie l apart and share one twiddle set,
    // broadcast to all lanes. Each inner step handles two pairs, so l must be a multiple of 4;
    // passesButLast passes l of 32 or more.
    const int groupLength = l << 2;
    const int groups = n / groupLength;
    const std::ptrdiff_t span = l;
    for (int g = 0; g < groups; ++g)
    {
        const double* w = groupTwiddles + 6 * static_cast<std::ptrdiff_t>(g);
        const Quad w1r = _mm256_broadcast_sd(w), w1i = _mm256_broadcast_sd(w + 1);
        const Quad w2r = _mm256_broadcast_sd(w + 2), w2i = _mm256_broadcast_sd(w + 3);
        const Quad w3r = _mm256_broadcast_sd(w + 4), w3i = _mm256_broadcast_sd(w + 5);
        // groupEnd ends the group's first quarter, the range of p; the other inputs sit at p + l,
        // p + 2l and p + 3l.
        double* const groupEnd = a + static_cast<std::ptrdiff_t>(g) * groupLength + span;
        for (double* p = groupEnd - span; p < groupEnd; p += 4)
        {
            const Outputs o = butterfly(load(p), load(p + span), load(p + 2 * span), load(p + 3 * span), w1r,
                                        w1i, w2r, w2i, w3r, w3i);
            store(p, o.o0);
            store(p + span, o.o1);
            store(p + 2 * span, o.o2);
            store(p + 3 * span, o.o3);
        }
    }
}

AUDIOFFT_AVX void lastPassAvx(int n, int l, double* a, bool conjugate)
{
    // Conjugating flips the sign bit of every output's imaginary lanes; XOR with zero leaves
    // values unchanged.
    const Quad sign = conjugate ? _mm256_set_pd(-0.0, 0.0, -0.0, 0.0) : _mm256_setzero_pd();
    const std::ptrdiff_t span = l;
    // The last pass is one group without twiddle multiplies: radix-4 when 4l == n, otherwise a
    // radix-2 step on pairs j and j + l.
    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 4)
        {
            double* p = a + j;
            const Quad a0 = load(p), a1 = load(p + span), a2 = load(p + 2 * span), a3 = load(p + 3 * span);
            const Quad x0 = _mm256_add_pd(a0, a1);
            const Quad x1 = _mm256_sub_pd(a0, a1);
            const Quad x2 = _mm256_add_pd(a2, a3);
            const Quad x3 = swapHalves(_mm256_sub_pd(a2, a3));
            store(p, _mm256_xor_pd(_mm256_add_pd(x0, x2), sign));
            store(p + 2 * span, _mm256_xor_pd(_mm256_sub_pd(x0, x2), sign));
            store(p + span, _mm256_xor_pd(subAdd(x1, x3), sign));
            store(p + 3 * span, _mm256_xor_pd(addSub(x1, x3), sign));
        }
    }
    else
    {
        for (int j = 0; j < l; j += 4)
        {
            double* p = a + j;
            const Quad a0 = load(p), a1 = load(p + span);
            store(p, _mm256_xor_pd(_mm256_add_pd(a0, a1), sign));
            store(p + span, _mm256_xor_pd(_mm256_sub_pd(a0, a1), sign));
        }
    }
}

namespace
{

// (re, -im) of two pairs as four floats, split into re[0..1] and im[0..1].
AUDIOFFT_AVX inline void storeSplit(Quad pairs, float* re, float* im)
{
    // After the negating XOR and conversion, f = (r0, -i0, r1, -i1); the shuffle gives (r0, r1,
    // -i0, -i1), whose low and high 64 bits go to re[0..1] and im[0..1].
    const __m128 f = _mm256_cvtpd_ps(_mm256_xor_pd(pairs, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)));
    const __m128 sorted = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storel_pi(reinterpret_cast<__m64*>(re), sorted);
    _mm_storeh_pi(reinterpret_cast<__m64*>(im), sorted);
}

// The same for two pairs in descending order: pairs holds pair b + 1 then pair b.
AUDIOFFT_AVX inline void storeSplitDescending(Quad pairs, float* re, float* im)
{
    const __m128 f = _mm256_cvtpd_ps(_mm256_xor_pd(pairs, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)));
    // f = (r(b+1), -i(b+1), r(b), -i(b)); the shuffle gives (r(b), r(b+1), -i(b), -i(b+1)), so the
    // stores ascend again.
    const __m128 sorted = _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 3, 0, 2));
    _mm_storel_pi(reinterpret_cast<__m64*>(re), sorted);
    _mm_storeh_pi(reinterpret_cast<__m64*>(im), sorted);
}

// (double(re[b]), -double(im[b])) for pairs b and b + 1.
AUDIOFFT_AVX inline Quad loadSplit(const float* re, const float* im)
{
    const __m128 r = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(re));
    const __m128 i = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(im));
    // unpacklo interleaves to (re0, im0, re1, im1) before widening; the XOR then negates both
    // imaginary parts.
    return _mm256_xor_pd(_mm256_cvtps_pd(_mm_unpacklo_ps(r, i)), _mm256_set_pd(-0.0, 0.0, -0.0, 0.0));
}

AUDIOFFT_AVX inline Quad swapPairs(Quad v)
{
    // Exchanges the two pairs (the 128-bit halves) of v.
    return _mm256_permute2f128_pd(v, v, 1);
}

// float(conj(v) * scale) for two pairs.
AUDIOFFT_AVX inline void putScaled(float* to, Quad sign, Quad scale, Quad v)
{
    // sign must hold -0.0 in the imaginary lanes for the conjugate; the four floats are stored
    // unaligned and interleaved.
    _mm_storeu_ps(to, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_xor_pd(v, sign), scale)));
}

inline double* pairAt(double* a, int p)
{
    return a + 2 * static_cast<std::ptrdiff_t>(p);
}

// realForwardPost on pair t and its partner n/2 - t, written out as split floats.
inline void postPairToSplit(int n, int t, const double* a, const double* weights, float* re, float* im)
{
    const int half = n >> 1;
    const int j = 2 * t;
    const int k = n - j;
    const double wkr = weights[j];
    const double wki = weights[j + 1];
    // x = a_j - conj(a_k) and y = w * x with w = (weights[j], weights[j + 1]). Pair t becomes a_j
    // - y and its partner a_k + conj(y), both written with negated imaginary part.
    const double xr = a[j] - a[k];
    const double xi = a[j + 1] + a[k + 1];
    const double yr = wkr * xr - wki * xi;
    const double yi = wkr * xi + wki * xr;
    re[t] = static_cast<float>(a[j] - yr);
    im[t] = static_cast<float>(-(a[j + 1] - yi));
    re[half - t] = static_cast<float>(a[k] + yr);
    im[half - t] = static_cast<float>(-(a[k + 1] - yi));
}

} // namespace

AUDIOFFT_AVX void realForwardPostToSplitAvx(int n, const double* a, const double* weights, float* re,
                                            float* im)
{
    const int half = n >> 1;
    const int quarter = half >> 1;
    // The vector steps start at pair 2, so that their loads of the upper pairs match the last pass's
    // stores (a load spanning two stores cannot be forwarded from them). The lower pairs are loaded
    // one by one, which also puts them in descending order.
    postPairToSplit(n, 1, a, weights, re, im);
    int t = 2;
    // Each step handles pairs t and t + 1 with partners half - t and half - t - 1. Example n = 32
    // (quarter 8): pair 1 is done above, then t = 2, 4, 6 cover pairs 2 to 7 and 15 down to 9.
    for (; t + 1 < quarter; t += 2)
    {
        const int j = 2 * t;
        const int k = n - j;
        const Quad upper = load(a + j);
        const Quad lower =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(a + k)), _mm_loadu_pd(a + k - 2), 1);
        const Quad w = load(weights + j);
        // movedup and permute 0xF spread each pair's weight parts over both of its lanes, as
        // multiply needs.
        const Quad y = multiply(_mm256_movedup_pd(w), _mm256_permute_pd(w, 0xF), subAdd(upper, lower));
        storeSplit(_mm256_sub_pd(upper, y), re + t, im + t);
        // addSub gives a_k + conj(y) per pair, with the lanes in descending pair order, hence
        // storeSplitDescending.
        storeSplitDescending(addSub(lower, y), re + half - t - 1, im + half - t - 1);
    }
    for (; t < quarter; ++t)
        postPairToSplit(n, t, a, weights, re, im);
    // Pair quarter is its own partner and takes no weight; it is copied with its imaginary part
    // negated.
    re[quarter] = static_cast<float>(a[half]);
    im[quarter] = static_cast<float>(-a[half + 1]);
    // Packed pair 0 yields the real DC and Nyquist bins, a0 + a1 and a0 - a1. Example: pair 0 =
    // (3, 1) gives re[0] = 4 and re[half] = 2, with both im set to zero.
    const double difference = a[0] - a[1];
    re[0] = static_cast<float>(a[0] + a[1]);
    re[half] = -static_cast<float>(-difference);
    im[0] = 0.0f;
    im[half] = 0.0f;
}

AUDIOFFT_AVX void realBackwardPreFromSplitAvx(int n, const float* re, const float* im, const double* weights,
                                              double* a)
{
    const int half = n >> 1;
    const int quarter = half >> 1;

    // The vector steps start at pair 1 and take odd t, so when quarter is even the scalar loop
    // takes pair quarter - 1. Example n = 32: vectors cover pairs 1 to 6, the loop pair 7.
    int t = 1;
    for (; t + 1 < quarter; t += 2)
    {
        const int j = 2 * t;
        const Quad upper = loadSplit(re + t, im + t);
        // swapPairs puts pair half - t, the partner of t, in the low half, matching upper's pair
        // order.
        const Quad lower = swapPairs(loadSplit(re + half - t - 1, im + half - t - 1));
        const Quad w = load(weights + j);
        const Quad x = subAdd(upper, lower);
        // y = conj(w) * x per pair, (wr xr + wi xi, wr xi - wi xr), as in the scalar loop below.
        const Quad y = addSub(_mm256_mul_pd(_mm256_movedup_pd(w), x),
                              _mm256_mul_pd(_mm256_permute_pd(w, 0xF), swapHalves(x)));
        // upper := (re - yr, yi - im), lower := (re + yr, yi - im)
        const Quad newUpper =
            _mm256_sub_pd(_mm256_shuffle_pd(upper, y, 0xA), _mm256_shuffle_pd(y, upper, 0xA));
        // Shuffle immediate 0xA takes each pair's real lane from the first operand and its
        // imaginary lane from the second. Above they give (u.re, yi) and (yr, u.im); here addSub
        // of (l.re, yi) and (yr, l.im) gives (l.re + yr, yi - l.im).
        const Quad newLower = addSub(_mm256_shuffle_pd(lower, y, 0xA), _mm256_shuffle_pd(y, lower, 0xA));
        store(pairAt(a, t), newUpper);
        // The low half goes to pair half - t and the high half to half - t - 1, undoing swapPairs.
        _mm_storeu_pd(pairAt(a, half - t), _mm256_castpd256_pd128(newLower));
        _mm_storeu_pd(pairAt(a, half - t - 1), _mm256_extractf128_pd(newLower, 1));
    }
    for (; t < quarter; ++t)
    {
        const int j = 2 * t;
        // Negating im on load returns the split values to the packed sign convention.
        const double ur = static_cast<double>(re[t]), ui = -static_cast<double>(im[t]);
        const double lr = static_cast<double>(re[half - t]), li = -static_cast<double>(im[half - t]);
        const double wkr = weights[j];
        const double wki = weights[j + 1];
        const double xr = ur - lr;
        const double xi = ui + li;
        const double yr = wkr * xr + wki * xi;
        const double yi = wkr * xi - wki * xr;
        double* upper = pairAt(a, t);
        double* lower = pairAt(a, half - t);
        upper[0] = ur - yr;
        upper[1] = yi - ui;
        lower[0] = lr + yr;
        lower[1] = yi - li;
    }
    // The middle pair takes no weight; the double negation leaves im[quarter] as stored.
    double* middle = pairAt(a, quarter);
    middle[0] = static_cast<double>(re[quarter]);
    middle[1] = -(-static_cast<double>(im[quarter]));
    const double r0 = static_cast<double>(re[0]);
    // Reads only re[0] and re[half]. Example: re[0] = 4, re[half] = 2 give a1 = 1 and pair 0 = (3,
    // -1), the conjugate of the (3, 1) the forward step started from.
    const double a1 = 0.5 * (r0 - static_cast<double>(re[half]));
    double* first = pairAt(a, 0);
    first[0] = r0 - a1;
    first[1] = -a1;
}

AUDIOFFT_AVX void lastPassToFloatAvx(int n, int l, const double* a, float* out, double scale)
{
    // As lastPassAvx with conjugation always on, but each output is scaled and written as
    // interleaved floats to out at its index in a, leaving a unchanged.
    const Quad sign = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
    const Quad s = _mm256_set1_pd(scale);
    const std::ptrdiff_t span = l;

    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 4)
        {
            const double* p = a + j;
            float* o = out + j;
            const Quad a0 = load(p), a1 = load(p + span), a2 = load(p + 2 * span), a3 = load(p + 3 * span);
            const Quad x0 = _mm256_add_pd(a0, a1);
            const Quad x1 = _mm256_sub_pd(a0, a1);
            const Quad x2 = _mm256_add_pd(a2, a3);
            const Quad x3 = swapHalves(_mm256_sub_pd(a2, a3));
            putScaled(o, sign, s, _mm256_add_pd(x0, x2));
            putScaled(o + 2 * span, sign, s, _mm256_sub_pd(x0, x2));
            putScaled(o + span, sign, s, subAdd(x1, x3));
            putScaled(o + 3 * span, sign, s, addSub(x1, x3));
        }
    }
    else
    {
        for (int j = 0; j < l; j += 4)
        {
            const double* p = a + j;
            const Quad a0 = load(p), a1 = load(p + span);
            putScaled(out + j, sign, s, _mm256_add_pd(a0, a1));
            putScaled(out + j + span, sign, s, _mm256_sub_pd(a0, a1));
        }
    }
}

} // namespace audiofft

#else

namespace audiofft
{
// Without x86, AVX is reported unavailable, the pass functions return 0, and the other entry
// points leave their outputs untouched.
bool avxPassesAvailable()
{
    return false;
}
void allowAvxPasses(bool) {}
void radix4MiddleStageAvx(int, int, double*, const double*) {}
int complexPassesFromFloatAvx(int, const float*, const std::int32_t*, double*, const double*, const double*)
{
    return 0;
}
int complexPassesGatherAvx(int, const double*, const std::int32_t*, double*, const double*, const double*)
{
    return 0;
}
void lastPassAvx(int, int, double*, bool) {}
void realForwardPostToSplitAvx(int, const double*, const double*, float*, float*) {}
void realBackwardPreFromSplitAvx(int, const float*, const float*, const double*, const std::int32_t*, double*)
{
}
void lastPassToFloatAvx(int, int, const double*, float*, double) {}
} // namespace audiofft

#endif
