/*
 * Plays one note of one zone from start to idle. startNote sets the pitch rate, gains and glide
 * from the zone and engine settings. Each render path then reads a frame, steps the envelope,
 * ramps the gains and advances the position: renderNextSample through the virtual hooks,
 * renderInMemorySample with them inlined, and renderRun by stepping a whole run's state before
 * reading its frames. noteOff, kill and steal only set release flags; the voice falls idle in
 * stop, which then starts any note that a steal queued.
 */
#include "engine/MVoice.h"

#include "engine/EngineMaths.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MVoiceSteps.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The file's own rate, which the base rate divides by the engine's rate.
float sampleFileRate(const MZone& zone)
{
    return static_cast<float>(zone.getSampleRate());
}
} // namespace

bool MVoice::startNote(MZone* newZone, std::uint8_t newNote, std::uint8_t velocity, std::uint8_t tag)
{
    if (newZone == nullptr)
        return false;
    // A voice fading after a steal only records the note, overwriting any earlier queued one; stop
    // starts it once the envelope reaches 0.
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

    // Only a free voice takes the new zone and resets position, envelope and gains; an active
    // voice keeps them and only retargets its glide.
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
        loopFromFirstFrame = 0;

        envelopeLevel = 0.0f;
        relaxedStore(fastRelease, false);
        rate = 1.0;
        relaxedStore(releasing, false);
        attacking = true;
        note = baseNote = newNote;
        glideRatio = 1.0f;

        // For example, a 44100 Hz file in a 48000 Hz engine gives 0.91875 before tuning.
        float base = sampleFileRate(*newZone) / engineRate;

        // In 64 bits: the file's 32-bit values must not overflow.
        const std::int64_t floorDb = relaxedLoad(p.velocityFloorDb);
        const std::int64_t ceilingDb = relaxedLoad(p.velocityCeilingDb);
        // With a floor of -40, a ceiling of 0 and a curve value of 0.5: -40 + 0.5 * 40 = -20 dB.
        const float velocityDb =
            static_cast<float>(floorDb) + velocityCurveValue(relaxedLoad(p.velocityCurve), velocity) *
                                              static_cast<float>(std::abs(floorDb + ceilingDb));
        velocityGain = dbToGain(velocityDb);

        const float volume = relaxedLoad(newZone->volumeGain);
        gainLeft = relaxedLoad(newZone->panLeft) * volume * velocityGain;
        gainRight = relaxedLoad(newZone->panRight) * volume * velocityGain;

        const MGroup* group = newZone->getGroup();
        const float groupTune = group != nullptr ? relaxedLoad(group->params.tune) : 0.0f;
        // Group tune in semitones, zone tune in cents: a group tune of 1 and a zone tune of 50
        // give 1.5 semitones.
        float semitones = (groupTune * 100.0f + relaxedLoad(z.tune)) / 100.0f;
        // Unless the pitch is fixed, add the distance from the root key: note 64 at root 60 adds 4
        // semitones.
        if (relaxedLoad(z.fixedPitch) == 0)
            semitones += static_cast<float>(std::int64_t{newNote} - relaxedLoad(z.rootKey));
        base = base * semitonesToRatio(semitones);
        baseRate = base;

        // The starting gains above keep the velocity factor; stepGains ramps them toward targets
        // that use this value.
        if (relaxedLoad(z.ignoreVelocity) != 0)
            velocityGain = 1.0f;
    }

    const std::int32_t voiceMode = relaxedLoad(p.voiceMode);
    glideTimeMs = voiceMode != 0 ? relaxedLoad(p.glideTime) : 0.0f;
    // Legato: the target is relative to baseNote, because baseRate still holds the first note's
    // pitch.
    if (!fresh)
    {
        note = newNote;
        glideTarget =
            semitonesToRatio(static_cast<float>(static_cast<int>(newNote) - static_cast<int>(baseNote)));
    }
    else
    {
        // A fresh voice starts at the engine's last note and glides to its own: last note 60 and
        // new note 67 start 7 semitones down.
        glideRatio = semitonesToRatio(static_cast<float>(engine.getLastNote() - static_cast<int>(newNote)));
        glideTarget = 1.0f;
    }
    if (glideTimeMs > 0.0f)
        glideStep = (glideTarget - glideRatio) / (glideTimeMs * engineRate / 1000.0f);
    else
        glideRatio = glideTarget;
    // With voice mode 0 the pitch stays that of baseNote, even when an active voice is
    // retriggered.
    if (voiceMode == 0)
        glideRatio = glideTarget = 1.0f;

    // For an active voice, instrument was set when its note first started.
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
    // An lfoTarget of 1 applies the LFO's modulation as semitones.
    if (relaxedLoad(instrument->params.lfoTarget) == 1)
        ratio *= semitonesToRatio(instrument->getLfoModulation());
    // The product is rounded through float, as in the overload in MVoiceSteps.h, so every render
    // path steps the same rate.
    rate = static_cast<float>(baseRate) * ratio;
}

[[gnu::always_inline]] inline double MVoice::framePositionNow() const
{
    return voice_steps::framePositionAt(position);
}

[[gnu::always_inline]] inline void MVoice::readInMemoryFrame(float& left, float& right) const
{
    const double framePosition = framePositionNow();
    const std::int32_t mode = interpolationMode;
    const auto read = [&](const auto& memory)
    { voice_steps::interpolatedFrameAt(memory, framePosition, mode, left, right); };
    // After the first wrap into a loop from frame 0, the frame before frame 0 reads as the loop's
    // last frame.
    if (!voice_steps::withZoneMemory(*zone, read, loopFromFirstFrame))
        left = right = 0.0f; // no memory: silence, interpolated or not
}

void MVoice::updateEnvelope()
{
    stepEnvelope();
}

bool MVoice::renderNextSample(float& left, float& right)
{
    if (!relaxedLoad(active))
        return false;

    left = right = 0.0f;
    // The position goes through float, as framePositionNow takes it, so both sample paths read the
    // same frame.
    getInterpolatedFrame(static_cast<float>(position), left, right);
    updateEnvelope();
    return applyGainsAndAdvance(left, right, nullptr);
}

bool MVoice::renderInMemorySample(float& left, float& right, const MVoicePitchContext& pitch)
{
    if (!relaxedLoad(active))
        return false;
    // Streaming voices go through the virtual path, which can cross stream blocks.
    if (isStreaming && streamBufferLength > 0)
        return MVoice::renderNextSample(left, right);
    readInMemoryFrame(left, right);
    stepEnvelope();
    return applyGainsAndAdvance(left, right, &pitch);
}

int MVoice::renderRun(float* left, float* right, int count, const MVoiceRunPitch& pitch)
{
    if (count < 1 || !relaxedLoad(active))
        return 0;
    // The voice's state never depends on its sound: first the state of every sample of the run, then
    // the frames, which no longer wait for one another.
    RunSteps run(count);
    // The passes may shorten the run, so frames are read only after every pass has run.
    stepRunState(run, pitch);
    framePositionsOfRun(run, position);
    const int rendered = run.rendered();
    const std::int32_t mode = interpolationMode;
    const auto read = [&](const auto& memory)
    { voice_steps::framesOfRun(memory, run.framePosition, rendered, mode, left, right); };
    if (!voice_steps::withZoneMemory(*zone, read, loopFromFirstFrame))
    {
        std::fill_n(left, rendered, 0.0f); // no memory: silence
        std::fill_n(right, rendered, 0.0f);
    }
    // Only in the run of the note's first wrap: the frames after it were read without the loop's
    // last frame before frame 0.
    if (run.firstWrapToFirstFrameAt + 1 < rendered)
        readFramesAfterFirstWrap(run, left, right);
    applyRunGains(run, left, right, rendered);
    // This also stops the voice when a pass ended the note.
    takeRunState(run);
    return rendered;
}

void MVoice::readFramesAfterFirstWrap(const RunSteps& run, float* left, float* right) const
{
    const int first = run.firstWrapToFirstFrameAt + 1;
    const int count = run.rendered() - first;
    const std::int32_t mode = interpolationMode;
    const auto read = [&](const auto& memory) {
        voice_steps::framesOfRun(memory, run.framePosition + first, count, mode, left + first, right + first);
    };
    voice_steps::withZoneMemory(*zone, read, run.loopFromFirstFrame);
}

[[gnu::always_inline]] inline bool MVoice::applyGainsAndAdvance(float& left, float& right,
                                                                const MVoicePitchContext* pitch)
{
    // The envelope multiplies in float before the gains are stepped, in the same order as
    // applyRunGains.
    left *= envelopeLevel;
    right *= envelopeLevel;
    stepGains();
    left = static_cast<float>(left * gainLeft);
    right = static_cast<float>(right * gainRight);
    // The bounds are read after the envelope step, because a stop inside it may have started a
    // queued note on another zone.
    return advance(pitch, playBounds());
}

void MVoice::getInterpolatedFrame(double framePosition, float& left, float& right)
{
    // A position that means nothing (a damaged tuning or record) must not reach the integer conversion.
    if (!(framePosition >= 0.0 && framePosition < maxFramePosition))
        framePosition = 0.0;
    auto i = static_cast<std::int64_t>(framePosition);
    const auto f = static_cast<float>(framePosition - static_cast<double>(i));
    const bool streamed = isStreaming && streamBufferLength > 0;
    // A streamed index wraps into the stream buffer: with a length of 4096, position 5000 reads
    // index 904.
    if (streamed)
        i %= streamBufferLength;
    const auto index = static_cast<std::uint64_t>(i);

    // An exact frame needs no interpolation.
    if (f == 0.0f)
    {
        getFrame(index, left, right, false);
        return;
    }

    float l[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // In memory, before frame 0 the first neighbour stays 0 unless the note has wrapped into a
    // loop from frame 0.
    if (!streamed)
    {
        // In memory the frames come straight from the zone, as getFrame gives them, without four
        // virtual calls per sample.
        if (i >= 1)
            zone->getFrame(index - 1, l[0], r[0]);
        else if (loopFromFirstFrame != 0)
            zone->getFrame(loopFromFirstFrame - 1, l[0], r[0]);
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
            // Before index 0 the neighbour is the previous block's last frame, kept in lastLeft
            // and lastRight.
            l[0] = lastLeft;
            r[0] = lastRight;
        }
        getFrame(index, l[1], r[1], false);
        // At the block's last index both following frames come from the start of the next block.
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
    // A mono sample reuses the left result.
    right = isMono ? left : interpolateSample(f, r[0], r[1], r[2], r[3], interpolationMode);
}

// The base voice reads the zone directly and ignores the next-half flag.
void MVoice::getFrame(std::uint64_t index, float& left, float& right, bool /*fromNextHalf*/)
{
    zone->getFrame(index, left, right);
}

void MVoice::noteOff()
{
    // Only flags the release; stepEnvelope fades the level and calls stop at 0.
    if (relaxedLoad(active))
        relaxedStore(releasing, true);
}

void MVoice::kill()
{
    if (relaxedLoad(active))
    {
        // The fast release makes stepEnvelope use fastReleaseCoef instead of the zone's release.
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
        // queued is cleared first so that startNote, now seeing an idle voice, starts the note
        // fresh instead of queueing it again.
        if (MZone* next = relaxedLoad(queuedZone); next != nullptr)
            startNote(next, queuedNote, queuedVelocity, queuedChannelTag);
    }
}

void MVoice::steal()
{
    // A voice stolen again while already fading stops at once, which starts the note it had
    // queued.
    if (relaxedLoad(queued))
    {
        stop();
        return;
    }
    // While queued, the release uses the fast coefficient.
    relaxedStore(queued, true);
    noteOff();
}

void MVoice::cancelQueuedNote()
{
    relaxedStore(queued, false);
    // With the zone cleared, a later stop has no note to start.
    relaxedStore(queuedZone, static_cast<MZone*>(nullptr));
}

bool MVoice::isQueuedFor(std::uint8_t queuedFor, std::uint8_t tag) const
{
    // A queued tag of 0 matches any tag.
    return relaxedLoad(queued) && queuedNote == queuedFor &&
           (queuedChannelTag == tag || queuedChannelTag == 0);
}
