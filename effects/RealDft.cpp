/*
 * Computes real DFTs through a complex FFT of N/2 points stored as interleaved (re, im) doubles.
 * bitReverse or a gather reorders the pairs. complexPasses then runs a first radix-4 stage over
 * groups of four pairs, followed by wider radix-4 stages, and lastPass finishes with one radix-4
 * or radix-2 stage. realForwardPost and realBackwardPre convert between that complex result and
 * the packed real spectrum, where a[0] is the DC term and a[1] the Nyquist term. The make
 * functions build the twiddle, cosine, pair-order and weight tables once.
 */
#include "effects/RealDft.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audiofft
{
namespace
{

// Swaps two complex pairs: the doubles at i and i + 1 with those at j and j + 1.
void swapPair(double* a, int i, int j)
{
#if defined(__SSE2__)
    const __m128d x = _mm_loadu_pd(a + i);
    _mm_storeu_pd(a + i, _mm_loadu_pd(a + j));
    _mm_storeu_pd(a + j, x);
#else
    std::swap(a[i], a[j]);
    std::swap(a[i + 1], a[j + 1]);
#endif
}

// Twiddle of group `index` at a radix-2 pass: the table entry of index/2, turned by a quarter circle
// for odd indexes.
void groupTwiddle(const double* twiddles, int index, double& re, double& im)
{
    // Example: index 3 reads the entries at 2 and 3 (half is 1) and, being odd, turns (re, im)
    // into (-im, re), a product with i.
    const std::ptrdiff_t half = index >> 1;
    re = twiddles[2 * half];
    im = twiddles[2 * half + 1];
    if (index & 1)
    {
        const double t = re;
        re = -im;
        im = t;
    }
}

#if defined(__SSE2__)

// The passes work on (re, im) pairs, one pair per SSE2 register. Every lane does the same IEEE
// operations as the scalar form (no fused multiply-add), so the results are the same to the bit.
using Pair = __m128d;

inline Pair load(const double* a)
{
    return _mm_loadu_pd(a);
}
inline void store(double* a, Pair v)
{
    _mm_storeu_pd(a, v);
}
inline Pair swapHalves(Pair v)
{
    return _mm_shuffle_pd(v, v, 1);
}
// (a.re - b.re, a.im + b.im)
inline Pair subAdd(Pair a, Pair b)
{
    return _mm_add_pd(a, _mm_xor_pd(b, _mm_set_pd(0.0, -0.0)));
}
// (a.re + b.re, a.im - b.im)
inline Pair addSub(Pair a, Pair b)
{
    return _mm_add_pd(a, _mm_xor_pd(b, _mm_set_pd(-0.0, 0.0)));
}
// w y for a twiddle given as broadcast real and imaginary parts.
inline Pair multiply(Pair wr, Pair wi, Pair y)
{
    // wr y gives (wr yr, wr yi) and wi times the swapped y gives (wi yi, wi yr); subAdd then makes
    // (wr yr - wi yi, wr yi + wi yr), the complex product.
    return subAdd(_mm_mul_pd(wr, y), _mm_mul_pd(wi, swapHalves(y)));
}

// One radix-4 butterfly group: four spans of `span` pairs starting at `first` (in doubles), with the
// twiddles of its sub-groups (w1), of the group (w2) and their product (w3).
void radix4Group(double* a, int first, int span, double w1r, double w1i, double w2r, double w2i)
{
    // w3 = w2 w1, the twiddle of the output at j3.
    const double w3r = w2r * w1r - w2i * w1i;
    const double w3i = w2r * w1i + w2i * w1r;
    const Pair w1R = _mm_set1_pd(w1r), w1I = _mm_set1_pd(w1i);
    const Pair w2R = _mm_set1_pd(w2r), w2I = _mm_set1_pd(w2i);
    const Pair w3R = _mm_set1_pd(w3r), w3I = _mm_set1_pd(w3i);
    // Indexes count doubles, so j steps by one pair and span is also measured in doubles.
    for (int j = first; j < first + span; j += 2)
    {
        const int j1 = j + span;
        const int j2 = j1 + span;
        const int j3 = j2 + span;
        const Pair a0 = load(a + j), a1 = load(a + j1), a2 = load(a + j2), a3 = load(a + j3);
        const Pair x0 = _mm_add_pd(a0, a1);
        const Pair x1 = _mm_sub_pd(a0, a1);
        const Pair x2 = _mm_add_pd(a2, a3);
        // Swapping the halves of a2 - a3 lets subAdd form x1 + i x3 and addSub form x1 - i x3
        // without a separate multiply.
        const Pair x3 = swapHalves(_mm_sub_pd(a2, a3));
        store(a + j, _mm_add_pd(x0, x2));
        store(a + j2, multiply(w2R, w2I, _mm_sub_pd(x0, x2)));
        store(a + j1, multiply(w1R, w1I, subAdd(x1, x3)));
        store(a + j3, multiply(w3R, w3I, addSub(x1, x3)));
    }
}

// The last pass has a single group and no twiddles; `conjugate` negates its imaginary outputs.
void lastPass(int n, int l, double* a, bool conjugate)
{
    // _mm_set_pd puts its first argument in the high lane, so only the imaginary part of each pair
    // has its sign flipped.
    const Pair sign = conjugate ? _mm_set_pd(-0.0, 0.0) : _mm_setzero_pd();
    // Examples, with n counted in doubles: n = 32 ends with l = 8, and 8 x 4 = 32 takes this
    // radix-4 branch; n = 64 ends with l = 32, so the radix-2 branch pairs j with j + 32.
    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const int j2 = j1 + l;
            const int j3 = j2 + l;
            const Pair a0 = load(a + j), a1 = load(a + j1), a2 = load(a + j2), a3 = load(a + j3);
            const Pair x0 = _mm_add_pd(a0, a1);
            const Pair x1 = _mm_sub_pd(a0, a1);
            const Pair x2 = _mm_add_pd(a2, a3);
            const Pair x3 = swapHalves(_mm_sub_pd(a2, a3));
            store(a + j, _mm_xor_pd(_mm_add_pd(x0, x2), sign));
            store(a + j2, _mm_xor_pd(_mm_sub_pd(x0, x2), sign));
            store(a + j1, _mm_xor_pd(subAdd(x1, x3), sign));
            store(a + j3, _mm_xor_pd(addSub(x1, x3), sign));
        }
    }
    else
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const Pair a0 = load(a + j), a1 = load(a + j1);
            store(a + j, _mm_xor_pd(_mm_add_pd(a0, a1), sign));
            store(a + j1, _mm_xor_pd(_mm_sub_pd(a0, a1), sign));
        }
    }
}

#else

void radix4Group(double* a, int first, int span, double w1r, double w1i, double w2r, double w2i)
{
    const double w3r = w2r * w1r - w2i * w1i;
    const double w3i = w2r * w1i + w2i * w1r;
    // Scalar form of the group above: the values sent to j1 and j3 are x1 + i x3 and x1 - i x3,
    // written as yr, yi before each twiddle product.
    for (int j = first; j < first + span; j += 2)
    {
        const int j1 = j + span;
        const int j2 = j1 + span;
        const int j3 = j2 + span;
        const double x0r = a[j] + a[j1];
        const double x0i = a[j + 1] + a[j1 + 1];
        const double x1r = a[j] - a[j1];
        const double x1i = a[j + 1] - a[j1 + 1];
        const double x2r = a[j2] + a[j3];
        const double x2i = a[j2 + 1] + a[j3 + 1];
        const double x3r = a[j2] - a[j3];
        const double x3i = a[j2 + 1] - a[j3 + 1];
        a[j] = x0r + x2r;
        a[j + 1] = x0i + x2i;
        double yr = x0r - x2r;
        double yi = x0i - x2i;
        a[j2] = w2r * yr - w2i * yi;
        a[j2 + 1] = w2r * yi + w2i * yr;
        yr = x1r - x3i;
        yi = x1i + x3r;
        a[j1] = w1r * yr - w1i * yi;
        a[j1 + 1] = w1r * yi + w1i * yr;
        yr = x1r + x3i;
        yi = x1i - x3r;
        a[j3] = w3r * yr - w3i * yi;
        a[j3 + 1] = w3r * yi + w3i * yr;
    }
}

void lastPass(int n, int l, double* a, bool conjugate)
{
    // The sign multiplies only the imaginary outputs, matching the SSE2 XOR.
    const double sign = conjugate ? -1.0 : 1.0;
    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const int j2 = j1 + l;
            const int j3 = j2 + l;
            const double x0r = a[j] + a[j1];
            const double x0i = a[j + 1] + a[j1 + 1];
            const double x1r = a[j] - a[j1];
            const double x1i = a[j + 1] - a[j1 + 1];
            const double x2r = a[j2] + a[j3];
            const double x2i = a[j2 + 1] + a[j3 + 1];
            const double x3r = a[j2] - a[j3];
            const double x3i = a[j2 + 1] - a[j3 + 1];
            a[j] = x0r + x2r;
            a[j + 1] = sign * (x0i + x2i);
            a[j2] = x0r - x2r;
            a[j2 + 1] = sign * (x0i - x2i);
            a[j1] = x1r - x3i;
            a[j1 + 1] = sign * (x1i + x3r);
            a[j3] = x1r + x3i;
            a[j3 + 1] = sign * (x1i - x3r);
        }
    }
    else
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            // x0r and x0i are taken before a[j] is overwritten, because the difference needs the
            // old a[j].
            const double x0r = a[j] - a[j1];
            const double x0i = a[j + 1] - a[j1 + 1];
            a[j] += a[j1];
            a[j + 1] = sign * (a[j + 1] + a[j1 + 1]);
            a[j1] = x0r;
            a[j1 + 1] = sign * x0i;
        }
    }
}

#endif

int complexPasses(int n, double* a, const double* twiddles)
{
    // With 8 doubles or fewer no stage runs and l stays 2; n = 8 then ends with a radix-4 last
    // pass and n = 4 with a radix-2 one.
    int l = 2;
    if (n > 8)
    {
        radix4FirstStage(n, a, twiddles);
        // After the first stage the butterflies span 8 doubles, and each middle stage multiplies
        // the span by 4 while four times it stays below n.
        l = 8;
        while ((l << 2) < n)
        {
            radix4MiddleStage(n, l, a, twiddles);
            l <<= 2;
        }
    }
    return l;
}

} // namespace

void makeGroupTwiddles(int groups, const double* twiddles, double* out)
{
    // Each group gets six doubles: w1 from table entry g, w2 from groupTwiddle(g), and their
    // product w3.
    for (int g = 0; g < groups; ++g)
    {
        double w2r, w2i;
        groupTwiddle(twiddles, g, w2r, w2i);
        const double* w1 = twiddles + 2 * static_cast<std::ptrdiff_t>(g);
        const double w1r = w1[0];
        const double w1i = w1[1];
        double* w = out + 6 * static_cast<std::ptrdiff_t>(g);
        w[0] = w1r;
        w[1] = w1i;
        w[2] = w2r;
        w[3] = w2i;
        // The same expression radix4Group uses for w3.
        w[4] = w2r * w1r - w2i * w1i;
        w[5] = w2r * w1i + w2i * w1r;
    }
}

void makeFirstPassTwiddles(int n, const double* twiddles, double* out)
{
    const int groups = n >> 3;
    // Allocates a temporary vector of 6 x n/8 doubles.
    std::vector<double> perGroup(6 * static_cast<std::size_t>(groups));
    makeGroupTwiddles(groups, twiddles, perGroup.data());
    for (std::size_t g = 0; g < static_cast<std::size_t>(groups); ++g)
    {
        // Two groups share a 24-double block, and each of the six values is stored twice, side by
        // side, at 4v + 2(g & 1) and the slot after it. Example: group 3 puts w1r at out[26] and
        // out[27]. n/8 groups fill 3n/2 doubles.
        double* block = out + 24 * (g >> 1) + 2 * (g & 1);
        for (std::size_t v = 0; v < 6; ++v)
        {
            block[4 * v] = perGroup[6 * g + v];
            block[4 * v + 1] = perGroup[6 * g + v];
        }
    }
}

void makeSplitWeights(int n, int nc, const double* c, double* weights)
{
    const int m = n >> 1;
    // The same weights that realForwardPost and realBackwardPre compute on the fly, stored at pair
    // index j; entries 0 and 1 are never written. Example: n = 1024 and nc = 256 give m = 512 and
    // ks = 1, so j = 2 uses c[255] and c[1].
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2)
    {
        kk += ks;
        weights[j] = 0.5 - c[nc - kk];
        weights[j + 1] = c[kk];
    }
}

void makeTwiddleTable(int nw, std::int32_t* workArea, double* w)
{
    workArea[0] = nw;
    // makeCosineTable replaces this with the cosine count when it runs afterwards, as in init.
    workArea[1] = 1;
    if (nw > 2)
    {
        const int h = nw >> 1;
        // atan(1) is pi/4, so delta splits an eighth of a circle into h steps. The pair at double
        // index j holds (cos, sin) of delta x j, and the mirrored pair at nw - j holds (sin, cos),
        // which covers the angles from pi/4 up to pi/2.
        const double delta = std::atan(1.0) / h;
        w[0] = 1;
        w[1] = 0;
        // Index h is the 45-degree entry, where cosine and sine are equal.
        w[h] = std::cos(delta * h);
        w[h + 1] = w[h];
        for (int j = 2; j < h; j += 2)
        {
            const double x = std::cos(delta * j);
            const double y = std::sin(delta * j);
            w[j] = x;
            w[j + 1] = y;
            w[nw - j] = y;
            w[nw - j + 1] = x;
        }
        // The table is then permuted by bitReverse, so entry g no longer holds the g-th angle.
        bitReverse(nw, workArea + 2, w);
    }
}

void makeCosineTable(int nc, std::int32_t* workArea, double* c)
{
    workArea[1] = nc;
    if (nc > 1)
    {
        const int h = nc >> 1;
        const double delta = std::atan(1.0) / h;
        // Every entry is halved except c[0], which holds cos(pi/4) itself; c[h] holds its half.
        c[0] = std::cos(delta * h);
        c[h] = 0.5 * c[0];
        for (int j = 1; j < h; ++j)
        {
            c[j] = 0.5 * std::cos(delta * j);
            c[nc - j] = 0.5 * std::sin(delta * j);
        }
    }
}

void bitReverse(int n, std::int32_t* ip, double* a)
{
    ip[0] = 0;
    int l = n;
    int m = 1;
    // l is halved and m doubled until 8m reaches l, leaving m offsets in ip. Example: n = 32 gives
    // ip = {0, 16}, l = 16 and m = 2, and 8m = l takes the first branch. n = 64 gives ip = {0, 32,
    // 16, 48}, l = 16 and m = 4, and 4m = l takes the second.
    while ((m << 3) < l)
    {
        l >>= 1;
        for (int j = 0; j < m; ++j)
            ip[m + j] = ip[j] + l;
        m <<= 1;
    }
    const int m2 = 2 * m;
    if ((m << 3) == l)
    {
        for (int k = 0; k < m; ++k)
        {
            for (int j = 0; j < k; ++j)
            {
                int j1 = 2 * j + ip[k];
                int k1 = 2 * k + ip[j];
                swapPair(a, j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swapPair(a, j1, k1);
                j1 += m2;
                k1 -= m2;
                swapPair(a, j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swapPair(a, j1, k1);
            }
            const int j1 = 2 * k + m2 + ip[k];
            swapPair(a, j1, j1 + m2);
        }
    }
    else
    {
        for (int k = 1; k < m; ++k)
        {
            // Indexes are in doubles, and each swap moves one complex pair. Example: n = 16 (ip =
            // {0, 8}, m = 2): k = 1 swaps pairs 4 and 1, then pairs 6 and 3, leaving the 3-bit
            // reversed order.
            for (int j = 0; j < k; ++j)
            {
                int j1 = 2 * j + ip[k];
                int k1 = 2 * k + ip[j];
                swapPair(a, j1, k1);
                j1 += m2;
                k1 += m2;
                swapPair(a, j1, k1);
            }
        }
    }
}

void radix4FirstStage(int n, double* a, const double* twiddles)
{
    // Groups of eight doubles (four pairs) with span 2: one butterfly per group.
    const int groups = n >> 3;
    for (int g = 0; g < groups; ++g)
    {
        double w2r, w2i;
        groupTwiddle(twiddles, g, w2r, w2i);
        const double* w1 = twiddles + 2 * static_cast<std::ptrdiff_t>(g);
        radix4Group(a, g * 8, 2, w1[0], w1[1], w2r, w2i);
    }
}

void radix4MiddleStage(int n, int l, double* a, const double* twiddles)
{
    // Each group covers four blocks of l doubles and takes its twiddles from table entry g, as in
    // the first stage.
    const int groupLength = l << 2;
    const int groups = n / groupLength;
    for (int g = 0; g < groups; ++g)
    {
        double w2r, w2i;
        groupTwiddle(twiddles, g, w2r, w2i);
        const double* w1 = twiddles + 2 * static_cast<std::ptrdiff_t>(g);
        radix4Group(a, g * groupLength, l, w1[0], w1[1], w2r, w2i);
    }
}

void lastPassPortable(int n, int l, double* a, bool conjugate)
{
    // Exported wrapper for the file-local lastPass, in whichever form was compiled.
    lastPass(n, l, a, conjugate);
}

void complexForward(int n, double* a, const double* twiddles)
{
    lastPass(n, complexPasses(n, a, twiddles), a, false);
}

void complexBackward(int n, double* a, const double* twiddles)
{
    // The same passes as complexForward, except that the last pass conjugates its outputs.
    lastPass(n, complexPasses(n, a, twiddles), a, true);
}

#if defined(__SSE2__)

void realForwardPost(int n, double* a, int nc, const double* c)
{
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2)
    {
        // j and k = n - j are mirrored pairs. The loop stops before m, and pair 0 is left to the
        // caller.
        const int k = n - j;
        kk += ks;
        // With w = (0.5 - c[nc - kk], c[kk]) and x = a[j] - conj(a[k]), the step sets y = w x,
        // then a[j] -= y and a[k] += conj(y). kk advances by ks, so the weights walk through the
        // cosine table.
        const Pair wr = _mm_set1_pd(0.5 - c[nc - kk]);
        const Pair wi = _mm_set1_pd(c[kk]);
        const Pair upper = load(a + j), lower = load(a + k);
        const Pair y = multiply(wr, wi, subAdd(upper, lower));
        store(a + j, _mm_sub_pd(upper, y));
        store(a + k, addSub(lower, y));
    }
}

void realBackwardPre(int n, double* a, int nc, const double* c)
{
    // a[1] and a[m + 1] are negated outside the loop, which covers only j = 2 .. m - 2.
    a[1] = -a[1];
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const Pair wr = _mm_set1_pd(0.5 - c[nc - kk]);
        const Pair wi = _mm_set1_pd(c[kk]);
        const Pair upper = load(a + j), lower = load(a + k);
        // y = conj(w) x
        const Pair x = subAdd(upper, lower);
        const Pair y = addSub(_mm_mul_pd(wr, x), _mm_mul_pd(wi, swapHalves(x)));
        // upper := (re - yr, yi - im), lower := (re + yr, yi - im)
        store(a + j, _mm_sub_pd(_mm_shuffle_pd(upper, y, 2), _mm_shuffle_pd(y, upper, 2)));
        store(a + k, addSub(_mm_shuffle_pd(lower, y, 2), _mm_shuffle_pd(y, lower, 2)));
    }
    a[m + 1] = -a[m + 1];
}

#else

void realForwardPost(int n, double* a, int nc, const double* c)
{
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        // Scalar form of the forward step, with the same operation order per component.
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr - wki * xi;
        const double yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[j + 1] -= yi;
        a[k] += yr;
        a[k + 1] -= yi;
    }
}

void realBackwardPre(int n, double* a, int nc, const double* c)
{
    a[1] = -a[1];
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr + wki * xi;
        const double yi = wkr * xi - wki * xr;
        a[j] -= yr;
        a[j + 1] = yi - a[j + 1];
        a[k] += yr;
        a[k + 1] = yi - a[k + 1];
    }
    a[m + 1] = -a[m + 1];
}

#endif

void makePairOrder(int n, std::int32_t* offsets, std::int32_t* order)
{
    // Each pair's real slot holds its own index p. After bitReverse, the real slot of pair q names
    // the pair that moved there, so order[q] is where pair q is gathered from. Example, n = 16:
    // order = {0, 4, 2, 6, 1, 5, 3, 7}.
    std::vector<double> pairs(static_cast<std::size_t>(n));
    for (int p = 0; p < n / 2; ++p)
        pairs[2 * static_cast<std::size_t>(p)] = p;
    bitReverse(n, offsets, pairs.data());
    for (int q = 0; q < n / 2; ++q)
        order[q] = static_cast<std::int32_t>(pairs[2 * static_cast<std::size_t>(q)]);
}

void gatherPairsFromFloat(const float* x, const std::int32_t* order, double* a, int pairs)
{
    for (int q = 0; q < pairs; ++q)
    {
        // Output pair q is read from pair order[q] of x, with both floats widened; x must hold 2 x
        // pairs floats.
        const float* source = x + 2 * static_cast<std::ptrdiff_t>(order[q]);
        double* to = a + 2 * static_cast<std::ptrdiff_t>(q);
        to[0] = static_cast<double>(source[0]);
        to[1] = static_cast<double>(source[1]);
    }
}

void gatherPairs(const double* source, const std::int32_t* order, double* a, int pairs)
{
    for (int q = 0; q < pairs; ++q)
    {
        const double* from = source + 2 * static_cast<std::ptrdiff_t>(order[q]);
#if defined(__SSE2__)
        _mm_storeu_pd(a + 2 * static_cast<std::ptrdiff_t>(q), _mm_loadu_pd(from));
#else
        a[2 * static_cast<std::ptrdiff_t>(q)] = from[0];
        a[2 * static_cast<std::ptrdiff_t>(q) + 1] = from[1];
#endif
    }
}

void realDftForwardReordered(int n, double* a, const std::int32_t* workArea, const double* table)
{
    complexForward(n, a, table);
    realForwardPost(n, a, workArea[1], table + workArea[0]);
    // Folds pair 0 into the packed ends: a[0] = re + im is the DC term and a[1] = re - im the
    // Nyquist term. Example: (7, 3) becomes (10, 4).
    const double difference = a[0] - a[1];
    a[0] += a[1];
    a[1] = difference;
}

void realDftBackwardBeforeReorder(int n, double* a, const std::int32_t* workArea, const double* table)
{
    // Undoes the fold: (10, 4) gives a[1] = 3, then a[0] = 7. The order matters, because a[0] uses
    // the new a[1].
    a[1] = 0.5 * (a[0] - a[1]);
    a[0] -= a[1];
    realBackwardPre(n, a, workArea[1], table + workArea[0]);
}

void realDft(int n, int direction, double* a, std::int32_t* workArea, const double* table)
{
    if (direction >= 0)
    {
        if (n > 4)
        {
            // Above n = 4 the pairs are reordered in place with the offsets at workArea + 2, then
            // the reordered forward runs.
            bitReverse(n, workArea + 2, a);
            realDftForwardReordered(n, a, workArea, table);
            return;
        }
        // n = 4 runs its two pairs through complexForward; n = 2 skips that. Both end with the
        // same fold of pair 0.
        if (n == 4)
            complexForward(n, a, table);
        const double difference = a[0] - a[1];
        a[0] += a[1];
        a[1] = difference;
    }
    else
    {
        if (n > 4)
        {
            // In this direction the pre-step comes before the reorder, the opposite of the forward
            // order.
            realDftBackwardBeforeReorder(n, a, workArea, table);
            bitReverse(n, workArea + 2, a);
            complexBackward(n, a, table);
            return;
        }
        // The same halving unfold as realDftBackwardBeforeReorder.
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        if (n == 4)
            complexForward(n, a, table);
    }
}

} // namespace audiofft
