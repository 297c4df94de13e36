#pragma once

// The voice's state steps (one sample's, and a run's chain by chain) and the choice of its frame reads
// (engine/VoiceFrameReads.h, engine/VoiceFrameReadsWide.h), shared by the sources of the voice classes
// (MVoice.cpp and MDSVoice.cpp) so that both inline them. Not for other callers: the public entry
// points are MVoice's and MDSVoice's.

#include "engine/EngineMaths.h"
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"
#include "engine/VoiceFrameReads.h"
#include "engine/VoiceFrameReadsWide.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace voice_steps
{
// Envelope targets beyond the ends, so that the one-pole steps reach 1 and 0 in finite time.
constexpr float attackOvershoot = 1.5873016f;
constexpr float releaseUndershoot = -0.5873016f;
// Coefficient of the fast release (kill, steal, exclusive choke, mono).
constexpr float fastReleaseCoef = 0.02242f;
constexpr float gainRampStep = 0.01f;
constexpr std::int32_t loopingMode = 2;

inline double rampToward(double gain, double target)
{
    if (std::fabs(gain - target) < static_cast<double>(gainRampStep))
        return target;
    return gain < target ? gain + static_cast<double>(gainRampStep)
                         : gain - static_cast<double>(gainRampStep);
}

// The position a frame is read at: through single precision, as the interpolation has always received
// it; a position that means nothing (a damaged tuning or record) reads frame 0 rather than reaching the
// integer conversion.
inline double framePositionAt(double position)
{
    const double framePosition = static_cast<float>(position);
    return framePosition >= 0.0 && framePosition < MVoice::maxFramePosition ? framePosition : 0.0;
}

// framePositionAt of `count` positions.
inline void framePositionsAt(const double* position, int count, double* framePosition)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d limit = _mm_set1_pd(MVoice::maxFramePosition);
    for (; k + 1 < count; k += 2)
    {
        const __m128d rounded = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_loadu_pd(position + k)));
        const __m128d meaningful = _mm_and_pd(_mm_cmpge_pd(rounded, zero), _mm_cmplt_pd(rounded, limit));
        _mm_storeu_pd(framePosition + k, _mm_and_pd(rounded, meaningful));
    }
#endif
    for (; k < count; ++k)
        framePosition[k] = framePositionAt(position[k]);
}

template <typename Sample>
void framesOfRun(const FrameMemory<Sample>& memory, const double* framePosition, int count, std::int32_t mode,
                 float* left, float* right)
{
    withInterpolationMode(mode,
                          [&](auto constantMode)
                          {
#if SAMPLER_WIDE_FRAME_READS
                              if (wideFrameReads())
                              {
                                  wideFramesOfRun<constantMode()>(memory, framePosition, count, left, right);
                                  return;
                              }
#endif
                              framesOfRun<constantMode()>(memory, framePosition, count, left, right);
                          });
}

// The zone's sample memory (the whole sample, or a streaming zone's head), passed to `read` as a
// FrameMemory with the given loopFromFirstFrame; false when the zone holds none.
template <typename Read>
bool withZoneMemory(const MZone& zone, Read&& read, std::uint64_t loopFromFirstFrame = 0)
{
    const auto stride = static_cast<std::uint64_t>(zone.getNumChannels());
    const std::uint64_t lastFrame = zone.getHeldFrames() - 1;
    if (const std::int16_t* values = zone.getInt16Samples(); values != nullptr)
        read(FrameMemory<std::int16_t>{values, stride, lastFrame, loopFromFirstFrame});
    else if (const float* floatValues = zone.getFloatSamples(); floatValues != nullptr)
        read(FrameMemory<float>{floatValues, stride, lastFrame, loopFromFirstFrame});
    else
        return false;
    return true;
}
} // namespace voice_steps

[[gnu::always_inline]] inline void MVoice::updatePitchRate(const MVoicePitchContext& pitch)
{
    float ratio = pitch.pitchRatio * glideRatio;
    if (pitch.lfoOnPitch)
        ratio *= pitch.lfoPitchRatio;
    rate = static_cast<float>(baseRate) * ratio;
}

[[gnu::always_inline]] inline void MVoice::stepEnvelope()
{
    using namespace voice_steps;
    if (relaxedLoad(releasing))
    {
        const float coefficient = relaxedLoad(zone->releaseCoef);
        if (coefficient == 0.0f)
            envelopeLevel = 0.0f;
        const float c = relaxedLoad(queued) || relaxedLoad(fastRelease) ? fastReleaseCoef : coefficient;
        envelopeLevel += (releaseUndershoot - envelopeLevel) * c;
        if (envelopeLevel <= 0.0f)
            stop();
    }
    else if (attacking)
    {
        envelopeLevel += (attackOvershoot - envelopeLevel) * relaxedLoad(zone->attackCoef);
        if (envelopeLevel > 1.0f)
        {
            envelopeLevel = 1.0f;
            attacking = false;
        }
    }
    else
    {
        const float coefficient = relaxedLoad(zone->decayCoef);
        if (coefficient != 0.0f)
            envelopeLevel += (relaxedLoad(zone->sustainGain) - envelopeLevel) * coefficient;
    }
}

[[gnu::always_inline]] inline void MVoice::stepGains()
{
    // A stop inside the envelope step may have started a queued note on another zone.
    const MZone* current = zone;
    const float volume = relaxedLoad(current->volumeGain);
    gainLeft = voice_steps::rampToward(
        gainLeft, static_cast<double>(volume * relaxedLoad(current->panLeft) * velocityGain));
    gainRight = voice_steps::rampToward(
        gainRight, static_cast<double>(volume * relaxedLoad(current->panRight) * velocityGain));
}

[[gnu::always_inline]] inline bool MVoice::advance(const MVoicePitchContext* pitch, const PlayBounds& bounds)
{
    if (glideTimeMs > 0.0f)
    {
        glideRatio =
            std::fabs(glideStep) > std::fabs(glideTarget - glideRatio) ? glideTarget : glideRatio + glideStep;
        if (pitch != nullptr)
            updatePitchRate(*pitch);
        else
            updatePitchRate();
    }
    else if (pitch != nullptr)
    {
        if (pitch->pitchMoving)
            updatePitchRate(*pitch);
    }
    else if (instrument->isPitchSmoothing() || relaxedLoad(instrument->params.lfoDepth) > 0.0f)
    {
        updatePitchRate();
    }

    const PositionStep step = stepPosition(position, rate, bounds);
    position = step.position;
    if (step.wrapsToFirstFrame)
        loopFromFirstFrame = loopFromFirstFrameOf(bounds);
    if (step.ends)
        stop();
    return relaxedLoad(active);
}

[[gnu::always_inline]] inline MVoice::PositionStep MVoice::stepPosition(double from, double rate,
                                                                        const PlayBounds& bounds)
{
    double next = from + rate;
    // A position that is not a number, or beyond what a double steps frame by frame (a damaged tuning,
    // root key or record), ends the note rather than wrapping or stepping for ever.
    if (!(next < maxFramePosition))
        return {from, true, false};
    // The loop start matters only once the end is reached. A rate above the loop length wraps several
    // times in the one remainder.
    bool wrapsToFirstFrame = false;
    if (bounds.looping && next >= bounds.loopEnd && bounds.loopEnd > bounds.loopStart)
    {
        next = bounds.loopStart + std::fmod(next - bounds.loopEnd, bounds.loopEnd - bounds.loopStart);
        wrapsToFirstFrame = bounds.loopStart == 0.0;
    }
    return {next, next >= bounds.end, wrapsToFirstFrame};
}

inline std::uint64_t MVoice::loopFromFirstFrameOf(const PlayBounds& bounds)
{
    // The loop end lies below the position that wrapped: a whole number below maxFramePosition, exact as
    // an integer.
    return static_cast<std::uint64_t>(bounds.loopEnd);
}

[[gnu::always_inline]] inline MVoice::PlayBounds MVoice::playBounds() const
{
    const MZoneParams& z = zone->params;
    PlayBounds bounds{relaxedLoad(z.loopMode) == voice_steps::loopingMode, static_cast<double>(z.loopStart),
                      static_cast<double>(z.loopEnd), static_cast<double>(z.end), 0.0};
    const bool wraps = bounds.looping && bounds.loopEnd > bounds.loopStart;
    bounds.limit = std::min({bounds.end, maxFramePosition, wraps ? bounds.loopEnd : maxFramePosition});
    return bounds;
}

struct MVoice::RunSteps
{
    explicit RunSteps(int count) : steps(std::clamp(count, 0, maxRunLength)) {}

    int steps;                       // the run's samples, as far as the passes so far know
    int endsAt = maxRunLength;       // the step with which the note ends (its sample is not rendered)
    int attackEndsAt = maxRunLength; // the step in which the attack reached full level
    float envelope[maxRunLength];
    float glide[maxRunLength]; // while the voice glides
    double rate[maxRunLength];
    double position[maxRunLength];
    double framePosition[maxRunLength]; // before the step
    double gainLeft[maxRunLength];
    double gainRight[maxRunLength];
    // The step of the note's first wrap into a loop from frame 0, and that loop's length: the frames
    // read after the step read its last frame before frame 0.
    int firstWrapToFirstFrameAt = maxRunLength;
    std::uint64_t loopFromFirstFrame = 0;

    void endWith(int k)
    {
        endsAt = k;
        steps = k + 1;
    }
    void cutAfter(int k) { steps = k + 1; }
    bool ends() const { return endsAt < steps; }
    int rendered() const { return ends() ? steps - 1 : steps; }
};

inline void MVoice::stepRunState(RunSteps& run, const MVoiceRunPitch& pitch) const
{
    stepEnvelopeRun(run);
    stepPitchRun(run, pitch);
    stepPositionRun(run, playBounds());
    stepGainsRun(run);
}

inline void MVoice::stepEnvelopeRun(RunSteps& run) const
{
    using namespace voice_steps;
    float level = envelopeLevel;
    int k = 0;
    if (relaxedLoad(releasing))
    {
        const float coefficient = relaxedLoad(zone->releaseCoef);
        const float c = relaxedLoad(queued) || relaxedLoad(fastRelease) ? fastReleaseCoef : coefficient;
        for (; k < run.steps; ++k)
        {
            if (coefficient == 0.0f)
                level = 0.0f;
            level += (releaseUndershoot - level) * c;
            run.envelope[k] = level;
            if (level <= 0.0f)
            {
                run.endWith(k);
                return;
            }
        }
        return;
    }
    if (attacking)
    {
        const float coefficient = relaxedLoad(zone->attackCoef);
        while (k < run.steps && run.attackEndsAt == maxRunLength)
        {
            level += (attackOvershoot - level) * coefficient;
            if (level > 1.0f)
            {
                level = 1.0f;
                run.attackEndsAt = k;
            }
            run.envelope[k++] = level;
        }
    }
    const float coefficient = relaxedLoad(zone->decayCoef);
    if (coefficient == 0.0f)
    {
        std::fill(run.envelope + k, run.envelope + run.steps, level);
        return;
    }
    const float sustain = relaxedLoad(zone->sustainGain);
    for (; k < run.steps; ++k)
    {
        level += (sustain - level) * coefficient;
        run.envelope[k] = level;
    }
}

inline void MVoice::stepPitchRun(RunSteps& run, const MVoiceRunPitch& pitch) const
{
    // As updatePitchRate: the LFO's factor of 1 where it does not target pitch changes no product.
    const float base = static_cast<float>(baseRate);
    const auto rateOf = [&pitch, base](int k, float glide) -> double
    { return base * (pitch.bendRatio[k] * glide * pitch.lfoRatio[k]); };
    if (glideTimeMs > 0.0f)
    {
        const float step = glideStep;
        const float target = glideTarget;
        float glide = glideRatio;
        for (int k = 0; k < run.steps; ++k)
        {
            glide = std::fabs(step) > std::fabs(target - glide) ? target : glide + step;
            run.glide[k] = glide;
            run.rate[k] = rateOf(k, glide);
        }
        return;
    }
    const float glide = glideRatio;
    if (pitch.movingThroughout)
    {
        for (int k = 0; k < run.steps; ++k)
            run.rate[k] = rateOf(k, glide);
        return;
    }
    double current = rate;
    for (int k = 0; k < run.steps; ++k)
    {
        if (pitch.moving[k])
            current = rateOf(k, glide);
        run.rate[k] = current;
    }
}

inline void MVoice::stepPositionRun(RunSteps& run, const PlayBounds& bounds) const
{
    // The one chain from sample to sample that every run has: kept to an addition and a comparison.
    double at = position;
    for (int k = 0; k < run.steps; ++k)
    {
        const double next = at + run.rate[k];
        if (next < bounds.limit)
        {
            at = run.position[k] = next;
            continue;
        }
        const PositionStep step = stepPosition(at, run.rate[k], bounds);
        at = run.position[k] = step.position;
        if (step.wrapsToFirstFrame && loopFromFirstFrame == 0 && run.loopFromFirstFrame == 0)
        {
            run.firstWrapToFirstFrameAt = k;
            run.loopFromFirstFrame = loopFromFirstFrameOf(bounds);
        }
        if (step.ends)
        {
            run.endWith(k);
            return;
        }
    }
}

inline void MVoice::stepGainsRun(RunSteps& run) const
{
    const float volume = relaxedLoad(zone->volumeGain);
    const auto targetLeft = static_cast<double>(volume * relaxedLoad(zone->panLeft) * velocityGain);
    const auto targetRight = static_cast<double>(volume * relaxedLoad(zone->panRight) * velocityGain);
    double left = gainLeft;
    double right = gainRight;
    int k = 0;
    // A gain at its target stays there.
    for (; k < run.steps && !(left == targetLeft && right == targetRight); ++k)
    {
        left = run.gainLeft[k] = voice_steps::rampToward(left, targetLeft);
        right = run.gainRight[k] = voice_steps::rampToward(right, targetRight);
    }
    std::fill(run.gainLeft + k, run.gainLeft + run.steps, left);
    std::fill(run.gainRight + k, run.gainRight + run.steps, right);
}

inline void MVoice::framePositionsOfRun(RunSteps& run, double startPosition)
{
    if (run.steps < 1)
        return;
    run.framePosition[0] = voice_steps::framePositionAt(startPosition);
    voice_steps::framePositionsAt(run.position, run.steps - 1, run.framePosition + 1);
}

inline void MVoice::takeRunState(const RunSteps& run)
{
    if (run.steps < 1)
        return;
    const int last = run.steps - 1;
    envelopeLevel = run.envelope[last];
    if (run.attackEndsAt <= last)
        attacking = false;
    if (glideTimeMs > 0.0f)
        glideRatio = run.glide[last];
    rate = run.rate[last];
    position = run.position[last];
    gainLeft = run.gainLeft[last];
    gainRight = run.gainRight[last];
    if (run.firstWrapToFirstFrameAt <= last)
        loopFromFirstFrame = run.loopFromFirstFrame;
    if (run.ends())
        stop();
}

inline void MVoice::applyRunGains(const RunSteps& run, float* left, float* right, int count)
{
    for (int k = 0; k < count; ++k)
    {
        const float l = left[k] * run.envelope[k];
        const float r = right[k] * run.envelope[k];
        left[k] = static_cast<float>(l * run.gainLeft[k]);
        right[k] = static_cast<float>(r * run.gainRight[k]);
    }
}
