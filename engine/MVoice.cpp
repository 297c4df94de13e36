#include "engine/MVoice.h"

#include "engine/EngineMaths.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Envelope targets beyond the ends, so that the one-pole steps reach 1 and 0 in finite time.
constexpr float attackOvershoot = 1.5873016f;
constexpr float releaseUndershoot = -0.5873016f;
// Coefficient of the fast release (kill, steal, exclusive choke, mono).
constexpr float fastReleaseCoef = 0.02242f;
constexpr float gainRampStep = 0.01f;
constexpr std::int32_t loopingMode = 2;

float sampleFileRate(const MZone& zone)
{
    return static_cast<float>(zone.getSampleRate());
}

// The left and right values of one frame side by side (the other lanes unused), so that both channels
// go through the interpolation in one vector operation per step.
using FrameLanes = float __attribute__((vector_size(16)));

// One frame of in-memory sample memory, read as MZone::getFrame reads it.
template <typename Sample>
[[gnu::always_inline]] inline FrameLanes frameAt(const Sample* frames, std::uint64_t index,
                                                 std::uint64_t lastFrame, std::uint64_t stride)
{
    if (index > lastFrame)
        index = lastFrame;
    const std::uint64_t first = index * stride;
    const std::uint64_t second = first + stride - 1;
    if constexpr (std::is_same_v<Sample, std::int16_t>)
        return FrameLanes{static_cast<float>(frames[first]), static_cast<float>(frames[second]), 0.0f, 0.0f} *
               (1.0f / 32768.0f);
    else
        return FrameLanes{frames[first], frames[second], 0.0f, 0.0f};
}

#if defined(__SSE2__)
// Two consecutive stereo frames: left and right of the first, then of the second.
inline FrameLanes stereoFramesAt(const std::int16_t* values)
{
    const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values));
    const __m128i widened = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
    return FrameLanes(_mm_cvtepi32_ps(widened)) * (1.0f / 32768.0f);
}

inline FrameLanes stereoFramesAt(const float* values)
{
    return FrameLanes(_mm_loadu_ps(values));
}
#endif

// MVoice::getInterpolatedFrame for a voice that reads its zone's memory, at a finite position >= 0.
template <typename Sample>
[[gnu::always_inline]] inline void interpolatedFrameInMemory(const MZone& zone, const Sample* frames,
                                                             double framePosition, std::int32_t mode,
                                                             float& left, float& right)
{
    const std::uint64_t lastFrame = zone.getHeldFrames() - 1;
    const auto stride = static_cast<std::uint64_t>(zone.getNumChannels());
    const auto i = static_cast<std::int64_t>(framePosition);
    const auto f = static_cast<float>(framePosition - static_cast<double>(i));
    const auto index = static_cast<std::uint64_t>(i);
    FrameLanes value;
    if (f == 0.0f)
    {
        value = frameAt(frames, index, lastFrame, stride);
    }
#if defined(__SSE2__)
    else if (stride == 2 && i >= 1 && index + 2 <= lastFrame)
    {
        // The four stereo frames lie side by side in memory: two loads instead of eight.
        const FrameLanes low = stereoFramesAt(frames + (index - 1) * 2);
        const FrameLanes high = stereoFramesAt(frames + (index + 1) * 2);
        value = interpolateValues(f, low, FrameLanes(_mm_movehl_ps(low, low)), high,
                                  FrameLanes(_mm_movehl_ps(high, high)), mode);
    }
#endif
    else
    {
        const FrameLanes before = i >= 1 ? frameAt(frames, index - 1, lastFrame, stride) : FrameLanes{};
        value = interpolateValues(f, before, frameAt(frames, index, lastFrame, stride),
                                  frameAt(frames, index + 1, lastFrame, stride),
                                  frameAt(frames, index + 2, lastFrame, stride), mode);
    }
    // A one-channel sample has the same frames on both sides, hence the same value.
    left = value[0];
    right = value[1];
}

// The frames of a run of positions (finite, >= 0), each as interpolatedFrameInMemory gives it; two
// stereo frames share the vector operations where both windows lie inside the sample.
template <typename Sample>
void framesOfRun(const MZone& zone, const Sample* frames, const double* framePosition, int count,
                 std::int32_t mode, float* left, float* right)
{
    int k = 0;
#if defined(__SSE2__)
    if (zone.getNumChannels() == 2)
    {
        const std::uint64_t lastFrame = zone.getHeldFrames() - 1;
        for (; k + 1 < count; k += 2)
        {
            const auto i0 = static_cast<std::int64_t>(framePosition[k]);
            const auto i1 = static_cast<std::int64_t>(framePosition[k + 1]);
            const auto f0 = static_cast<float>(framePosition[k] - static_cast<double>(i0));
            const auto f1 = static_cast<float>(framePosition[k + 1] - static_cast<double>(i1));
            if (f0 == 0.0f || f1 == 0.0f || i0 < 1 || i1 < 1 ||
                static_cast<std::uint64_t>(i0) + 2 > lastFrame ||
                static_cast<std::uint64_t>(i1) + 2 > lastFrame)
            {
                interpolatedFrameInMemory(zone, frames, framePosition[k], mode, left[k], right[k]);
                interpolatedFrameInMemory(zone, frames, framePosition[k + 1], mode, left[k + 1],
                                          right[k + 1]);
                continue;
            }
            const __m128 low0 = stereoFramesAt(frames + (i0 - 1) * 2);
            const __m128 high0 = stereoFramesAt(frames + (i0 + 1) * 2);
            const __m128 low1 = stereoFramesAt(frames + (i1 - 1) * 2);
            const __m128 high1 = stereoFramesAt(frames + (i1 + 1) * 2);
            constexpr int upperPairs = _MM_SHUFFLE(3, 2, 3, 2);
            const FrameLanes value = interpolateValues(
                FrameLanes{f0, f0, f1, f1}, FrameLanes(_mm_movelh_ps(low0, low1)),
                FrameLanes(_mm_shuffle_ps(low0, low1, upperPairs)), FrameLanes(_mm_movelh_ps(high0, high1)),
                FrameLanes(_mm_shuffle_ps(high0, high1, upperPairs)), mode);
            left[k] = value[0];
            right[k] = value[1];
            left[k + 1] = value[2];
            right[k + 1] = value[3];
        }
    }
#endif
    for (; k < count; ++k)
        interpolatedFrameInMemory(zone, frames, framePosition[k], mode, left[k], right[k]);
}

double rampToward(double gain, double target)
{
    if (std::fabs(gain - target) < static_cast<double>(gainRampStep))
        return target;
    return gain < target ? gain + static_cast<double>(gainRampStep)
                         : gain - static_cast<double>(gainRampStep);
}
} // namespace

bool MVoice::startNote(MZone* newZone, std::uint8_t newNote, std::uint8_t velocity, std::uint8_t tag)
{
    if (newZone == nullptr)
        return false;
    if (relaxedLoad(queued))
    {
        relaxedStore(queuedZone, newZone);
        queuedNote = newNote;
        queuedVelocity = velocity;
        queuedChannelTag = tag;
        return false;
    }

    MInstrument& engine = newZone->getInstrument();
    const MInstrumentParams& p = engine.params;
    const float engineRate = engine.getSampleRate();
    lastLeft = lastRight = 0.0f;

    const bool fresh = !relaxedLoad(active);
    if (fresh)
    {
        instrument = &engine;
        relaxedStore(zone, newZone);
        isMono = newZone->isMonoSample();
        isStreaming = relaxedLoad(p.streamingEnabled) != 0;
        streamBufferLength = relaxedLoad(p.streamBufferLength);
        uses16Bit = relaxedLoad(p.stream16Bit) != 0;
        interpolationMode = relaxedLoad(p.interpolationMode);
        const MZoneParams& z = newZone->params;
        position = static_cast<double>(z.start);

        envelopeLevel = 0.0f;
        relaxedStore(fastRelease, false);
        rate = 1.0;
        relaxedStore(releasing, false);
        attacking = true;
        note = baseNote = newNote;
        glideRatio = 1.0f;

        float base = sampleFileRate(*newZone) / engineRate;

        // In 64 bits: the file's 32-bit values must not overflow.
        const std::int64_t floorDb = relaxedLoad(p.velocityFloorDb);
        const std::int64_t ceilingDb = relaxedLoad(p.velocityCeilingDb);
        const float velocityDb =
            static_cast<float>(floorDb) + velocityCurveValue(relaxedLoad(p.velocityCurve), velocity) *
                                              static_cast<float>(std::abs(floorDb + ceilingDb));
        velocityGain = dbToGain(velocityDb);

        const float volume = relaxedLoad(newZone->volumeGain);
        gainLeft = relaxedLoad(newZone->panLeft) * volume * velocityGain;
        gainRight = relaxedLoad(newZone->panRight) * volume * velocityGain;

        const MGroup* group = newZone->getGroup();
        const float groupTune = group != nullptr ? relaxedLoad(group->params.tune) : 0.0f;
        float semitones = (groupTune * 100.0f + relaxedLoad(z.tune)) / 100.0f;
        if (relaxedLoad(z.fixedPitch) == 0)
            semitones += static_cast<float>(std::int64_t{newNote} - relaxedLoad(z.rootKey));
        base = base * semitonesToRatio(semitones);
        baseRate = base;

        if (relaxedLoad(z.ignoreVelocity) != 0)
            velocityGain = 1.0f;
    }

    const std::int32_t voiceMode = relaxedLoad(p.voiceMode);
    glideTimeMs = voiceMode != 0 ? relaxedLoad(p.glideTime) : 0.0f;
    if (!fresh)
    {
        note = newNote;
        glideTarget =
            semitonesToRatio(static_cast<float>(static_cast<int>(newNote) - static_cast<int>(baseNote)));
    }
    else
    {
        glideRatio = semitonesToRatio(static_cast<float>(engine.getLastNote() - static_cast<int>(newNote)));
        glideTarget = 1.0f;
    }
    if (glideTimeMs > 0.0f)
        glideStep = (glideTarget - glideRatio) / (glideTimeMs * engineRate / 1000.0f);
    else
        glideRatio = glideTarget;
    if (voiceMode == 0)
        glideRatio = glideTarget = 1.0f;

    updatePitchRate();
    channelTag = tag;
    relaxedStore(active, true);
    relaxedStore(releasing, false);
    attacking = true;
    relaxedStore(heldBySustain, false);
    return true;
}

void MVoice::updatePitchRate()
{
    if (instrument == nullptr)
        return;
    float ratio = instrument->getPitchRatio() * glideRatio;
    if (relaxedLoad(instrument->params.lfoTarget) == 1)
        ratio *= semitonesToRatio(instrument->getLfoModulation());
    rate = static_cast<float>(baseRate) * ratio;
}

[[gnu::always_inline]] inline double MVoice::framePositionNow() const
{
    // The frame position goes through single precision, as the interpolation has always received it.
    double framePosition = static_cast<float>(position);
    // A position that means nothing (a damaged tuning or record) must not reach the integer conversion.
    if (!(framePosition >= 0.0 && framePosition < maxFramePosition))
        framePosition = 0.0;
    return framePosition;
}

[[gnu::always_inline]] inline void MVoice::readInMemoryFrame(float& left, float& right) const
{
    readInMemoryFrameAt(framePositionNow(), left, right);
}

[[gnu::always_inline]] inline void MVoice::readInMemoryFrameAt(double framePosition, float& left,
                                                               float& right) const
{
    if (const std::int16_t* frames = zone->getInt16Samples(); frames != nullptr)
        interpolatedFrameInMemory(*zone, frames, framePosition, interpolationMode, left, right);
    else if (const float* floatFrames = zone->getFloatSamples(); floatFrames != nullptr)
        interpolatedFrameInMemory(*zone, floatFrames, framePosition, interpolationMode, left, right);
    else
        left = right = 0.0f; // no memory: silence, interpolated or not
}

[[gnu::always_inline]] inline void MVoice::updatePitchRate(const MVoicePitchContext& pitch)
{
    float ratio = pitch.pitchRatio * glideRatio;
    if (pitch.lfoOnPitch)
        ratio *= pitch.lfoPitchRatio;
    rate = static_cast<float>(baseRate) * ratio;
}

void MVoice::updateEnvelope()
{
    stepEnvelope();
}

[[gnu::always_inline]] inline void MVoice::stepEnvelope()
{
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

bool MVoice::renderNextSample(float& left, float& right)
{
    if (!relaxedLoad(active))
        return false;

    left = right = 0.0f;
    getInterpolatedFrame(static_cast<float>(position), left, right);
    updateEnvelope();
    return applyGainsAndAdvance(left, right, nullptr);
}

bool MVoice::renderInMemorySample(float& left, float& right, const MVoicePitchContext& pitch)
{
    if (!relaxedLoad(active))
        return false;
    if (isStreaming && streamBufferLength > 0)
        return MVoice::renderNextSample(left, right);
    readInMemoryFrame(left, right);
    stepEnvelope();
    return applyGainsAndAdvance(left, right, &pitch);
}

int MVoice::renderInMemoryRun(float* left, float* right, int count, const MVoicePitchContext* pitch)
{
    // The voice's state never depends on its sound: first the state of every sample of the run (a
    // short chain from sample to sample), then the frames, which no longer wait for one another.
    double framePosition[maxRunLength];
    float envelope[maxRunLength];
    double leftGain[maxRunLength];
    double rightGain[maxRunLength];
    count = std::min(count, maxRunLength);
    int produced = 0;
    while (produced < count && relaxedLoad(active))
    {
        const int k = produced;
        framePosition[k] = framePositionNow();
        stepEnvelope();
        envelope[k] = envelopeLevel;
        stepGains();
        leftGain[k] = gainLeft;
        rightGain[k] = gainRight;
        if (!advance(&pitch[k]))
            break;
        ++produced;
    }
    if (const std::int16_t* frames = zone->getInt16Samples(); frames != nullptr)
        framesOfRun(*zone, frames, framePosition, produced, interpolationMode, left, right);
    else if (const float* floatFrames = zone->getFloatSamples(); floatFrames != nullptr)
        framesOfRun(*zone, floatFrames, framePosition, produced, interpolationMode, left, right);
    else
    {
        std::fill_n(left, produced, 0.0f); // no memory: silence
        std::fill_n(right, produced, 0.0f);
    }
    for (int k = 0; k < produced; ++k)
    {
        const float l = left[k] * envelope[k];
        const float r = right[k] * envelope[k];
        left[k] = static_cast<float>(l * leftGain[k]);
        right[k] = static_cast<float>(r * rightGain[k]);
    }
    return produced;
}

[[gnu::always_inline]] inline bool MVoice::applyGainsAndAdvance(float& left, float& right,
                                                                const MVoicePitchContext* pitch)
{
    left *= envelopeLevel;
    right *= envelopeLevel;
    stepGains();
    left = static_cast<float>(left * gainLeft);
    right = static_cast<float>(right * gainRight);
    return advance(pitch);
}

[[gnu::always_inline]] inline void MVoice::stepGains()
{
    // A stop inside the envelope step may have started a queued note on another zone.
    const MZone* current = zone;
    const float volume = relaxedLoad(current->volumeGain);
    gainLeft =
        rampToward(gainLeft, static_cast<double>(volume * relaxedLoad(current->panLeft) * velocityGain));
    gainRight =
        rampToward(gainRight, static_cast<double>(volume * relaxedLoad(current->panRight) * velocityGain));
}

[[gnu::always_inline]] inline bool MVoice::advance(const MVoicePitchContext* pitch)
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

    const MZoneParams& z = zone->params;
    double next = position + rate;
    // A position that is not a number, or beyond what a double steps frame by frame (a damaged tuning,
    // root key or record), ends the note rather than wrapping or stepping for ever.
    if (!(next < maxFramePosition))
    {
        stop();
        return relaxedLoad(active);
    }
    if (relaxedLoad(z.loopMode) == loopingMode)
    {
        // The loop start matters only once the end is reached. A rate above the loop length wraps
        // several times in the one remainder.
        const auto loopEnd = static_cast<double>(z.loopEnd);
        if (next >= loopEnd)
        {
            const auto loopStart = static_cast<double>(z.loopStart);
            if (loopEnd > loopStart)
                next = loopStart + std::fmod(next - loopEnd, loopEnd - loopStart);
        }
    }
    position = next;
    if (next >= static_cast<double>(z.end))
        stop();
    return relaxedLoad(active);
}

void MVoice::getInterpolatedFrame(double framePosition, float& left, float& right)
{
    // A position that means nothing (a damaged tuning or record) must not reach the integer conversion.
    if (!(framePosition >= 0.0 && framePosition < maxFramePosition))
        framePosition = 0.0;
    auto i = static_cast<std::int64_t>(framePosition);
    const auto f = static_cast<float>(framePosition - static_cast<double>(i));
    const bool streamed = isStreaming && streamBufferLength > 0;
    if (streamed)
        i %= streamBufferLength;
    const auto index = static_cast<std::uint64_t>(i);

    if (f == 0.0f)
    {
        getFrame(index, left, right, false);
        return;
    }

    float l[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!streamed)
    {
        // In memory the frames come straight from the zone, as getFrame gives them, without four
        // virtual calls per sample.
        if (i >= 1)
            zone->getFrame(index - 1, l[0], r[0]);
        zone->getFrame(index, l[1], r[1]);
        zone->getFrame(index + 1, l[2], r[2]);
        zone->getFrame(index + 2, l[3], r[3]);
    }
    else
    {
        // Across the ends of a stream block: the last frame of the previous block before index 0,
        // the first frames of the next block after the last index.
        if (i >= 1)
            getFrame(index - 1, l[0], r[0], false);
        else
        {
            l[0] = lastLeft;
            r[0] = lastRight;
        }
        getFrame(index, l[1], r[1], false);
        if (i == streamBufferLength - 1)
        {
            getFrame(0, l[2], r[2], true);
            getFrame(1, l[3], r[3], true);
        }
        else if (i == streamBufferLength - 2)
        {
            getFrame(index + 1, l[2], r[2], false);
            getFrame(0, l[3], r[3], true);
        }
        else
        {
            getFrame(index + 1, l[2], r[2], false);
            getFrame(index + 2, l[3], r[3], false);
        }
    }

    left = interpolateSample(f, l[0], l[1], l[2], l[3], interpolationMode);
    right = isMono ? left : interpolateSample(f, r[0], r[1], r[2], r[3], interpolationMode);
}

void MVoice::getFrame(std::uint64_t index, float& left, float& right, bool /*fromNextHalf*/)
{
    zone->getFrame(index, left, right);
}

void MVoice::noteOff()
{
    if (relaxedLoad(active))
        relaxedStore(releasing, true);
}

void MVoice::kill()
{
    if (relaxedLoad(active))
    {
        relaxedStore(fastRelease, true);
        relaxedStore(releasing, true);
    }
}

void MVoice::stop()
{
    relaxedStore(active, false);
    relaxedStore(fastRelease, false);
    if (relaxedLoad(queued))
    {
        relaxedStore(queued, false);
        if (MZone* next = relaxedLoad(queuedZone); next != nullptr)
            startNote(next, queuedNote, queuedVelocity, queuedChannelTag);
    }
}

void MVoice::steal()
{
    if (relaxedLoad(queued))
    {
        stop();
        return;
    }
    relaxedStore(queued, true);
    noteOff();
}

void MVoice::cancelQueuedNote()
{
    relaxedStore(queued, false);
    relaxedStore(queuedZone, static_cast<MZone*>(nullptr));
}

bool MVoice::isQueuedFor(std::uint8_t queuedFor, std::uint8_t tag) const
{
    return relaxedLoad(queued) && queuedNote == queuedFor &&
           (queuedChannelTag == tag || queuedChannelTag == 0);
}
