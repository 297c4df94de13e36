// The render loop: events, smoothing, the instrument LFO, the voices, the master filter and effects
// on Main, clipping, sample by sample; between events the voices render in runs of samples with the
// same results.

#include "effects/FiniteOrZero.h"
#include "engine/EngineMaths.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

namespace
{
constexpr float smoothingStep = 0.01f;
constexpr std::int32_t lfoOnVolume = 2;
constexpr std::int32_t lfoOnPan = 3;
// Samples a voice renders at once between two looks at the event queue.
constexpr int maxVoiceRun = MVoice::maxRunLength;

float smoothToward(float value, float target)
{
    if (std::fabs(value - target) < smoothingStep)
        return target;
    return value < target ? value + smoothingStep : value - smoothingStep;
}

// The aux pair a voice's group sends to besides Main, among the `pairs` output pairs; 0 for none (Main
// only, no group, or a pair the host gave no channels).
std::size_t auxPairOf(const MVoice& voice, int pairs)
{
    const MZone* zone = voice.getZone();
    const MGroup* group = zone != nullptr && pairs > 1 ? zone->getGroup() : nullptr;
    if (group == nullptr)
        return 0;
    const std::int32_t bus = relaxedLoad(group->params.outputBus);
    return bus >= 1 && bus < pairs ? static_cast<std::size_t>(bus) : 0;
}
} // namespace

void MInstrument::applyLfoTarget()
{
    const std::int32_t target = relaxedLoad(params.lfoTarget);
    if (target == lfoOnVolume)
    {
        const float product = lfoValue.load(std::memory_order_relaxed) * relaxedLoad(params.lfoDepth) * 0.5f;
        relaxedStore(masterGain, static_cast<float>(std::fabs(static_cast<double>(product) + 0.5)));
    }
    else if (target == lfoOnPan)
    {
        const float pan = lfoValue.load(std::memory_order_relaxed) * relaxedLoad(params.lfoDepth);
        relaxedStore(params.pan, pan);
        panLeft.store(pan <= 0.0f ? 1.0f : std::fabs(1.0f - pan), std::memory_order_relaxed);
        panRight.store(pan <= 0.0f ? std::fabs(pan + 1.0f) : 1.0f, std::memory_order_relaxed);
    }
}

void MInstrument::render(float* const* outputs, int numChannels, int numSamples)
{
    numChannels = std::max(numChannels, 0);
    for (int c = 0; c < numChannels; ++c)
        std::fill_n(outputs[c], std::max(numSamples, 0), 0.0f);
    if (numSamples < 1)
        return;

    const int pairs = numChannels / 2;
    // The pool is either all in-memory voices or all streaming ones; sample by sample, in-memory
    // voices render without virtual calls.
    const auto inMemory = [](const std::unique_ptr<MVoice>& voice)
    { return typeid(*voice) == typeid(MVoice); };
    const bool inMemoryPool = !plainVoiceRendering && std::all_of(voices.begin(), voices.end(), inMemory);
    const auto canRenderInRuns = [](const std::unique_ptr<MVoice>& voice)
    { return voice->canRenderInRuns(); };

    // The engine's own step of one output sample: bend and gain smoothing, the LFO and its target.
    const auto stepEngine = [this]
    {
        const float bendTarget = pitchRatioTarget.load(std::memory_order_relaxed);
        const float ratio = relaxedLoad(pitchRatio);
        if (ratio == bendTarget)
        {
            relaxedStore(pitchSmoothing, false);
        }
        else
        {
            relaxedStore(pitchSmoothing, true);
            relaxedStore(pitchRatio, smoothToward(ratio, bendTarget));
        }
        relaxedStore(masterGain,
                     smoothToward(relaxedLoad(masterGain), masterGainTarget.load(std::memory_order_relaxed)));

        lfoValue.store(instrumentLfo.getNextSample(), std::memory_order_relaxed);
        applyLfoTarget();
    };
    const auto pitchContext = [this]
    {
        MVoicePitchContext pitch;
        pitch.pitchRatio = relaxedLoad(pitchRatio);
        pitch.pitchMoving = isPitchSmoothing() || relaxedLoad(params.lfoDepth) > 0.0f;
        pitch.lfoOnPitch = relaxedLoad(params.lfoTarget) == 1;
        if (pitch.lfoOnPitch)
            pitch.lfoPitchRatio = semitonesToRatio(getLfoModulation());
        return pitch;
    };
    // One voice frame into Main and the voice's group's aux pair.
    const auto mix = [outputs, pairs](const MVoice& voice, int i, float l, float r)
    {
        outputs[0][i] += l;
        outputs[1][i] += r;
        if (const std::size_t aux = auxPairOf(voice, pairs); aux != 0)
        {
            outputs[2 * aux][i] += l;
            outputs[2 * aux + 1][i] += r;
        }
    };
    // Master filter and effects on Main, then clipping, once every voice is in the sample. No sample
    // that is not finite reaches the host, clipped or not.
    const auto finishSample = [this, outputs, pairs](int i)
    {
        const bool clip = relaxedLoad(params.outputClip) != 0;
        for (int k = 0; k < pairs; ++k)
        {
            const std::size_t first = 2 * static_cast<std::size_t>(k);
            float& l = outputs[first][i];
            float& r = outputs[first + 1][i];
            if (k == 0)
            {
                applyMasterFilter(l, r);
                // A non-finite sample would stay in the effects' delay lines for good.
                l = finiteOrZero(l);
                r = finiteOrZero(r);
                applyPendingEffectsParameters();
                effectsRack.process(l, r);
            }
            if (clip)
            {
                l = std::clamp(l, -1.0f, 1.0f);
                r = std::clamp(r, -1.0f, 1.0f);
            }
            l = finiteOrZero(l);
            r = finiteOrZero(r);
        }
    };

    for (int i = 0; i < numSamples;)
    {
        processEvents(static_cast<std::uint32_t>(i), i == numSamples - 1);

        // Once no event waits in this block, nothing but the engine's own step happens between two
        // samples; without queued notes (which start from inside a voice's step and read the engine
        // then) every voice can render a run of samples at once. Each voice adds into the outputs in
        // pool order, so every output sample sums its voices in the same order.
        if (!plainVoiceRendering && drainBuffer.empty() &&
            std::all_of(voices.begin(), voices.end(), canRenderInRuns))
        {
            const int count = std::min(numSamples - i, maxVoiceRun);
            float bendRatio[maxVoiceRun];
            float lfoRatio[maxVoiceRun];
            bool pitchMoving[maxVoiceRun];
            float gain[maxVoiceRun];
            float panLeftGain[maxVoiceRun];
            float panRightGain[maxVoiceRun];
            bool movingThroughout = true;
            for (int k = 0; k < count; ++k)
            {
                stepEngine();
                const MVoicePitchContext pitch = pitchContext();
                bendRatio[k] = pitch.pitchRatio;
                lfoRatio[k] = pitch.lfoOnPitch ? pitch.lfoPitchRatio : 1.0f;
                pitchMoving[k] = pitch.pitchMoving;
                movingThroughout = movingThroughout && pitch.pitchMoving;
                gain[k] = relaxedLoad(masterGain);
                panLeftGain[k] = panLeft.load(std::memory_order_relaxed);
                panRightGain[k] = panRight.load(std::memory_order_relaxed);
            }
            const MVoiceRunPitch pitch{bendRatio, lfoRatio, pitchMoving, movingThroughout};
            float left[maxVoiceRun];
            float right[maxVoiceRun];
            for (auto& voice : voices)
            {
                // A voice's run may end before the voice falls idle (a streaming voice entering
                // another half): it goes on from there.
                int produced = 0;
                while (produced < count && voice->isActive())
                {
                    const int more = voice->renderRun(left + produced, right + produced, count - produced,
                                                      pitch.from(produced));
                    if (more == 0)
                        break;
                    produced += more;
                }
                if (produced == 0 || pairs < 1)
                    continue;
                // Main first, then the aux pair: different channels, so the same sums as sample by
                // sample. The voice's zone stays the same through a run.
                float* mainLeft = outputs[0] + i;
                float* mainRight = outputs[1] + i;
                for (int k = 0; k < produced; ++k)
                {
                    left[k] = left[k] * gain[k] * panLeftGain[k];
                    right[k] = right[k] * gain[k] * panRightGain[k];
                    mainLeft[k] += left[k];
                    mainRight[k] += right[k];
                }
                const std::size_t aux = auxPairOf(*voice, pairs);
                if (aux == 0)
                    continue;
                float* auxLeft = outputs[2 * aux] + i;
                float* auxRight = outputs[2 * aux + 1] + i;
                for (int k = 0; k < produced; ++k)
                {
                    auxLeft[k] += left[k];
                    auxRight[k] += right[k];
                }
            }
            for (int k = 0; k < count; ++k)
                finishSample(i + k);
            i += count;
            continue;
        }

        stepEngine();
        const MVoicePitchContext pitch = inMemoryPool ? pitchContext() : MVoicePitchContext{};
        const float gain = relaxedLoad(masterGain);
        for (auto& voice : voices)
        {
            // An idle voice without a waiting note would only return false.
            if (!voice->isActive() && !voice->isQueued())
                continue;
            float left = 0.0f;
            float right = 0.0f;
            const bool sounding = inMemoryPool ? voice->renderInMemorySample(left, right, pitch)
                                               : voice->renderNextSample(left, right);
            if (!sounding || pairs < 1)
                continue;
            mix(*voice, i, left * gain * panLeft.load(std::memory_order_relaxed),
                right * gain * panRight.load(std::memory_order_relaxed));
        }
        finishSample(i);
        ++i;
    }
}
