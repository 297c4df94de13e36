// The rack per stereo sample with each unit alone and with all of them on. At 48 kHz one sample has
// 20.8 us; the reported time per iteration is one stereo sample.
#include "effects/MEffectsRack.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{

// Bit flags for the rack units, combined with |; all is 1 + 2 + 4 + 8 + 16 = 31, so every unit is
// on.
enum Unit
{
    none = 0,
    distortion = 1,
    cabinet = 2,
    delay = 4,
    chorus = 8,
    reverb = 16,
    all = 31
};

void rackPerSample(benchmark::State& state, int units)
{
    auto rack = std::make_unique<MEffectsRack>();
    rack->prepare(48000.0);
    MInstrumentParams p;
    // Zeroing the whole struct first means any field not set below starts at zero rather than
    // indeterminate.
    std::memset(&p, 0, sizeof p);
    p.distortionEnabled = (units & distortion) != 0;
    p.cabinetEnabled = (units & cabinet) != 0;
    p.delayEnabled = (units & delay) != 0;
    p.chorusEnabled = (units & chorus) != 0;
    p.reverbEnabled = (units & reverb) != 0;
    p.distortionDrive = 0.7f;
    p.distortionGain = 0.8f;
    p.distortionMix = 0.6f;
    p.delayTime = 0.3f;
    p.delayFeedback = 0.4f;
    p.delayMix = 0.3f;
    p.chorusFrequency = 0.8f;
    p.chorusMod = 0.5f;
    p.chorusMix = 0.5f;
    p.reverbSize = 0.5f;
    p.reverbDamping = 0.5f;
    p.reverbWidth = 1.0f;
    p.reverbMix = 0.3f;
    rack->setParameters(p);

    // A fixed seed gives every run and every unit mask the same input.
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> left(4096), right(4096);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] = d(generator);
        right[i] = d(generator);
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        // The rack works on these copies, so the input buffers stay unchanged from one pass to the
        // next.
        float l = left[i], r = right[i];
        rack->process(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
        // Wraps at 4096, the buffer length; the mask works only because 4096 is a power of two,
        // e.g. 4095 + 1 becomes 0.
        i = (i + 1) & 4095;
    }
}

} // namespace

// The third argument becomes the units mask of rackPerSample.
BENCHMARK_CAPTURE(rackPerSample, allOff, none);
BENCHMARK_CAPTURE(rackPerSample, distortion, distortion);
BENCHMARK_CAPTURE(rackPerSample, cabinet, cabinet);
BENCHMARK_CAPTURE(rackPerSample, delay, delay);
BENCHMARK_CAPTURE(rackPerSample, chorus, chorus);
BENCHMARK_CAPTURE(rackPerSample, reverb, reverb);
BENCHMARK_CAPTURE(rackPerSample, allOn, all);
