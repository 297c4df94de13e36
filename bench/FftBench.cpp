// R4Fft against FFTW's double real transforms of the same size, forward and round trip.
#include "effects/audiofft.h"

#include "tests/support/RandomSignal.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

namespace
{

std::vector<float> noise(std::size_t n)
{
    return test_support::randomSignal(n, 1);
}

void r4FftForward(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    audiofft::R4Fft fft;
    fft.init(n);
    const auto x = noise(n);
    // A real transform of n samples yields n / 2 + 1 bins, e.g. 129 for n = 256.
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1);
    for (auto _ : state)
    {
        fft.forward(x.data(), re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
    }
}

void r4FftRoundTrip(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    audiofft::R4Fft fft;
    fft.init(n);
    auto x = noise(n);
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1);
    for (auto _ : state)
    {
        fft.forward(x.data(), re.data(), im.data());
        // The inverse writes into x itself, so each pass transforms the output of the previous
        // round trip.
        fft.inverse(x.data(), re.data(), im.data());
        benchmark::DoNotOptimize(x.data());
    }
}

// Owns FFTW's buffers and both plans for one size, and frees them when the benchmark ends.
struct FftwPlans
{
    double* in;
    fftw_complex* spectrum;
    fftw_plan forward;
    fftw_plan inverse;
    // Members are initialised in declaration order, so in and spectrum exist before the plans that
    // use them.
    explicit FftwPlans(int n)
        : in(fftw_alloc_real(static_cast<std::size_t>(n))),
          spectrum(fftw_alloc_complex(static_cast<std::size_t>(n) / 2 + 1)),
          forward(fftw_plan_dft_r2c_1d(n, in, spectrum, FFTW_MEASURE)),
          inverse(fftw_plan_dft_c2r_1d(n, spectrum, in, FFTW_MEASURE))
    {
        // FFTW_MEASURE overwrites the arrays while it plans, so the input is filled only after
        // both plans are made; seed 1 matches the R4Fft benchmarks.
        const auto x = noise(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            in[i] = x[static_cast<std::size_t>(i)];
    }
    ~FftwPlans()
    {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(inverse);
        fftw_free(in);
        fftw_free(spectrum);
    }
};

void fftwForward(benchmark::State& state)
{
    FftwPlans plans(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        fftw_execute(plans.forward);
        benchmark::DoNotOptimize(plans.spectrum);
    }
}

void fftwRoundTrip(benchmark::State& state)
{
    FftwPlans plans(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        fftw_execute(plans.forward);
        fftw_execute(plans.inverse);
        benchmark::DoNotOptimize(plans.in);
    }
}

} // namespace

// Each benchmark runs a short transform of 256 and a long one of 8192 samples.
BENCHMARK(r4FftForward)->Arg(256)->Arg(8192);
BENCHMARK(fftwForward)->Arg(256)->Arg(8192);
BENCHMARK(r4FftRoundTrip)->Arg(256)->Arg(8192);
BENCHMARK(fftwRoundTrip)->Arg(256)->Arg(8192);
