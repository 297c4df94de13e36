#include "effects/RealDftAvx.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>

#define AUDIOFFT_AVX __attribute__((target("avx")))

namespace audiofft
{
namespace
{

using Quad = __m256d;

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
    return _mm256_permute_pd(v, 0x5);
}
// (a.re - b.re, a.im + b.im) per pair
AUDIOFFT_AVX inline Quad subAdd(Quad a, Quad b)
{
    return _mm256_add_pd(a, _mm256_xor_pd(b, _mm256_set_pd(0.0, -0.0, 0.0, -0.0)));
}
// (a.re + b.re, a.im - b.im) per pair
AUDIOFFT_AVX inline Quad addSub(Quad a, Quad b)
{
    return _mm256_add_pd(a, _mm256_xor_pd(b, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)));
}
AUDIOFFT_AVX inline Quad multiply(Quad wr, Quad wi, Quad y)
{
    return subAdd(_mm256_mul_pd(wr, y), _mm256_mul_pd(wi, swapHalves(y)));
}

struct Outputs
{
    Quad o0, o1, o2, o3;
};

// The radix-4 butterfly of RealDft on two pairs at once, twiddles per pair.
AUDIOFFT_AVX inline Outputs butterfly(Quad a0, Quad a1, Quad a2, Quad a3, Quad w1r, Quad w1i, Quad w2r,
                                      Quad w2i, Quad w3r, Quad w3i)
{
    const Quad x0 = _mm256_add_pd(a0, a1);
    const Quad x1 = _mm256_sub_pd(a0, a1);
    const Quad x2 = _mm256_add_pd(a2, a3);
    const Quad x3 = swapHalves(_mm256_sub_pd(a2, a3));
    return {_mm256_add_pd(x0, x2), multiply(w1r, w1i, subAdd(x1, x3)),
            multiply(w2r, w2i, _mm256_sub_pd(x0, x2)), multiply(w3r, w3i, addSub(x1, x3))};
}

AUDIOFFT_AVX bool detectAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

} // namespace

bool avxPassesAvailable()
{
    static const bool available = detectAvx();
    return available;
}

AUDIOFFT_AVX void radix4FirstStageAvx(int n, double* a, const double* twiddles)
{
    // Two groups of four pairs per step; group g takes twiddle g, and table entry g/2 turned by a
    // quarter circle for odd g.
    const int groups = n >> 3;
    for (int g = 0; g < groups; g += 2)
    {
        double* base = a + 8 * static_cast<std::ptrdiff_t>(g);
        const Quad v0 = load(base), v1 = load(base + 4), v2 = load(base + 8), v3 = load(base + 12);
        const Quad w1 = load(twiddles + 2 * static_cast<std::ptrdiff_t>(g));
        const Quad w1r = _mm256_movedup_pd(w1);
        const Quad w1i = _mm256_permute_pd(w1, 0xF);
        const double* half = twiddles + g;
        const double hr = half[0], hi = half[1];
        const Quad w2r = _mm256_set_pd(-hi, -hi, hr, hr);
        const Quad w2i = _mm256_set_pd(hr, hr, hi, hi);
        const Quad w3r = _mm256_sub_pd(_mm256_mul_pd(w2r, w1r), _mm256_mul_pd(w2i, w1i));
        const Quad w3i = _mm256_add_pd(_mm256_mul_pd(w2r, w1i), _mm256_mul_pd(w2i, w1r));
        const Outputs o =
            butterfly(_mm256_permute2f128_pd(v0, v2, 0x20), _mm256_permute2f128_pd(v0, v2, 0x31),
                      _mm256_permute2f128_pd(v1, v3, 0x20), _mm256_permute2f128_pd(v1, v3, 0x31), w1r, w1i,
                      w2r, w2i, w3r, w3i);
        store(base, _mm256_permute2f128_pd(o.o0, o.o1, 0x20));
        store(base + 4, _mm256_permute2f128_pd(o.o2, o.o3, 0x20));
        store(base + 8, _mm256_permute2f128_pd(o.o0, o.o1, 0x31));
        store(base + 12, _mm256_permute2f128_pd(o.o2, o.o3, 0x31));
    }
}

AUDIOFFT_AVX void radix4MiddleStageAvx(int n, int l, double* a, const double* twiddles)
{
    const int groupLength = l << 2;
    const int groups = n / groupLength;
    for (int g = 0; g < groups; ++g)
    {
        const double* half = twiddles + 2 * static_cast<std::ptrdiff_t>(g >> 1);
        double w2rs = half[0], w2is = half[1];
        if (g & 1)
        {
            const double t = w2rs;
            w2rs = -w2is;
            w2is = t;
        }
        const double w1rs = twiddles[2 * static_cast<std::ptrdiff_t>(g)];
        const double w1is = twiddles[2 * static_cast<std::ptrdiff_t>(g) + 1];
        const double w3rs = w2rs * w1rs - w2is * w1is;
        const double w3is = w2rs * w1is + w2is * w1rs;
        const Quad w1r = _mm256_set1_pd(w1rs), w1i = _mm256_set1_pd(w1is);
        const Quad w2r = _mm256_set1_pd(w2rs), w2i = _mm256_set1_pd(w2is);
        const Quad w3r = _mm256_set1_pd(w3rs), w3i = _mm256_set1_pd(w3is);
        const int first = g * groupLength;
        const std::ptrdiff_t span = l;
        for (int j = first; j < first + l; j += 4)
        {
            double* p = a + j;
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
    const Quad sign = conjugate ? _mm256_set_pd(-0.0, 0.0, -0.0, 0.0) : _mm256_setzero_pd();
    const std::ptrdiff_t span = l;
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

AUDIOFFT_AVX void gatherPairsFromFloatAvx(const float* x, const std::int32_t* order, double* a, int pairs)
{
    int q = 0;
    for (; q + 2 <= pairs; q += 2)
    {
        const __m128 low = _mm_loadl_pi(
            _mm_setzero_ps(), reinterpret_cast<const __m64*>(x + 2 * static_cast<std::ptrdiff_t>(order[q])));
        const __m128 both = _mm_loadh_pi(
            low, reinterpret_cast<const __m64*>(x + 2 * static_cast<std::ptrdiff_t>(order[q + 1])));
        store(a + 2 * q, _mm256_cvtps_pd(both));
    }
    for (; q < pairs; ++q)
    {
        const float* source = x + 2 * static_cast<std::ptrdiff_t>(order[q]);
        a[2 * q] = static_cast<double>(source[0]);
        a[2 * q + 1] = static_cast<double>(source[1]);
    }
}

} // namespace audiofft

#else

namespace audiofft
{
bool avxPassesAvailable()
{
    return false;
}
void radix4FirstStageAvx(int, double*, const double*) {}
void radix4MiddleStageAvx(int, int, double*, const double*) {}
void lastPassAvx(int, int, double*, bool) {}
void gatherPairsFromFloatAvx(const float*, const std::int32_t*, double*, int) {}
} // namespace audiofft

#endif
