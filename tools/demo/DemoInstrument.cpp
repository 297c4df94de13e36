#include "tools/demo/DemoInstrument.h"

#include "resources/SkinPictures.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace demo
{
namespace
{
constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;

// The strike: frames before the loop, while the bright partials die away.
constexpr int strikeFrames = sampleRate;
// The loop holds a whole number of cycles of every partial, so it repeats without a seam; one second
// gives every partial a frequency on a 1 Hz grid.
constexpr int loopFrames = sampleRate;
// Frames past the loop end, copied from the loop start, for the interpolator's look-ahead.
constexpr int guardFrames = 8;

struct Partial
{
    double ratio;     // to the fundamental
    double amplitude; // at the strike
    double decay;     // seconds to fall by 1/e
    bool sustained;   // held in the loop at the level reached; otherwise gone by the loop start
};

// Mostly harmonic, with two inharmonic partials that give the strike its bell colour.
constexpr std::array<Partial, 7> partials{{
    {1.0, 1.00, 1.60, true},
    {2.0, 0.45, 0.70, true},
    {3.0, 0.22, 0.40, true},
    {4.0, 0.10, 0.25, true},
    {2.76, 0.30, 0.18, false},
    {5.40, 0.18, 0.10, false},
    {8.93, 0.10, 0.05, false},
}};

double keyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// One sample for `rootKey`. Partials land on whole cycles per loop; the fundamental's rounding error
// is returned in cents so that the zone can tune it away.
std::vector<float> synthesizeTone(int rootKey, float& tuneCents)
{
    const double wanted = keyFrequency(rootKey);
    const double fundamental = std::round(wanted);
    tuneCents = static_cast<float>(1200.0 * std::log2(wanted / fundamental));

    const int frames = strikeFrames + loopFrames + guardFrames;
    std::vector<double> tone(static_cast<std::size_t>(frames), 0.0);
    for (const auto& partial : partials)
    {
        const double frequency = std::round(fundamental * partial.ratio);
        if (frequency >= sampleRate * 0.45)
            continue;
        for (int i = 0; i < frames; ++i)
        {
            const double t = static_cast<double>(std::min(i, strikeFrames)) / sampleRate;
            double level = partial.amplitude * std::exp(-t / partial.decay);
            if (!partial.sustained)
            {
                const double left = 1.0 - t * sampleRate / strikeFrames;
                level *= left * left;
            }
            tone[static_cast<std::size_t>(i)] += level * std::sin(2.0 * pi * frequency * i / sampleRate);
        }
    }

    // A soft onset of 3 ms against clicks; the envelope shapes the rest.
    const int onset = sampleRate * 3 / 1000;
    for (int i = 0; i < onset; ++i)
        tone[static_cast<std::size_t>(i)] *= static_cast<double>(i) / onset;

    double peak = 0.0;
    for (double value : tone)
        peak = std::max(peak, std::abs(value));
    std::vector<float> samples(tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
        samples[i] = static_cast<float>(0.8 * tone[i] / peak);
    return samples;
}

struct Region
{
    const char* sampleName;
    int rootKey;
    int lowKey;
    int highKey;
};

constexpr std::array<Region, 3> regions{{
    {"Bell C3", 48, 0, 53},
    {"Bell C4", 60, 54, 65},
    {"Bell C5", 72, 66, 127},
}};
} // namespace

test_support::InstrumentFile makeDemoInstrument()
{
    test_support::InstrumentFile file;
    file.instrumentName = "Demo Bells";
    file.instrumentVendor = "Farrowdene";
    file.infoText = "A synthesized bell-like keyboard voice for the demo.";
    // The player: the default layout over the plug-in's own background picture, in a dark theme.
    file.backgroundImage.assign(skinPictures::background.data,
                                skinPictures::background.data + skinPictures::background.size);
    file.params.themeColour = 0xFF1D2026;

    auto& params = file.params;
    // Every sample stays in memory: the instrument is small.
    params.streamingEnabled = 0;
    params.requestedStreamingEnabled = 0;
    params.volume = -3.0f;
    params.lfoTarget = 0;
    params.delayEnabled = 1;
    params.delayTime = 0.36f;
    params.delayFeedback = 0.25f;
    params.delayMix = 0.15f;
    params.reverbEnabled = 1;
    params.reverbSize = 0.7f;
    params.reverbDamping = 0.5f;
    params.reverbWidth = 0.9f;
    params.reverbMix = 0.25f;

    auto& group = file.addGroup("Bells");
    for (const auto& region : regions)
    {
        float tuneCents = 0.0f;
        auto samples = synthesizeTone(region.rootKey, tuneCents);
        auto& zone = group.addZone(region.sampleName,
                                   test_support::SampleRecord::mono(std::move(samples), sampleRate));
        zone.record.rootKey = region.rootKey;
        zone.record.lowKey = region.lowKey;
        zone.record.highKey = region.highKey;
        zone.record.loopMode = 2;
        zone.record.loopStart = strikeFrames;
        zone.record.loopEnd = strikeFrames + loopFrames;
        zone.record.tune = tuneCents;
        zone.record.attack = 2.0f;
        zone.record.decay = 2500.0f;
        zone.record.sustain = -24.0f;
        zone.record.release = 600.0f;
    }
    return file;
}

} // namespace demo
