// The cabinet convolution per sample at call sizes 1 and 128, against a direct convolution with the
// same 4,274-sample response.
#include "effects/fftconvolver.h"
#include "resources/CabinetImpulse.h"

#include "tests/support/RandomSignal.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

std::vector<float> noise(std::size_t n)
{
    return test_support::randomSignal(n, 2);
}

void improvConvPerSample(benchmark::State& state)
{
    const auto callSize = static_cast<std::size_t>(state.range(0));
    const auto& h = cabinetImpulse();
    fftconvolver::ImprovConv convolver;
    convolver.init(128, 4096, h.data(), h.size());
    auto x = noise(8192);
    std::size_t position = 0;
    for (auto _ : state)
    {
        convolver.process(x.data() + position, x.data() + position, callSize);
        position = (position + callSize) % (x.size() - callSize);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * callSize));
}

void directConvolutionPerSample(benchmark::State& state)
{
    const auto& h = cabinetImpulse();
    const std::size_t taps = 4274;
    // Input history kept twice in a row, so that every output is one contiguous dot product.
    std::vector<float> history(2 * taps, 0.0f);
    const auto x = noise(8192);
    std::size_t position = 0, writeIndex = 0;
    for (auto _ : state)
    {
        writeIndex = writeIndex == 0 ? taps - 1 : writeIndex - 1;
        history[writeIndex] = history[writeIndex + taps] = x[position];
        const float* recent = history.data() + writeIndex;
        float sum = 0.0f;
        for (std::size_t j = 0; j < taps; ++j)
            sum += h[j] * recent[j];
        benchmark::DoNotOptimize(sum);
        position = (position + 1) % x.size();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(improvConvPerSample)->Arg(1)->Arg(128);
BENCHMARK(directConvolutionPerSample);
