/*
 * Runs the main stereo pair through amp, cabinet, delay, chorus and reverb in that fixed order,
 * each only when its flag is set. setParameters copies a settings block into the flags and units
 * and turns sync indexes into delay times through delaySeconds with the stored tempo. prepare
 * stores the rate that setParameters later uses for delay lengths and amp drive, and clears the
 * units' state.
 */
#include "effects/MEffectsRack.h"

#include <algorithm>
#include <cmath>

namespace
{
// The framework reverb sizes its shortest all-pass filter as rate x 225 / 44100 samples in integer
// arithmetic: below this rate it would hold no sample and divide by zero, above the upper one the
// product would overflow.
constexpr double minimumReverbRate = 196.0;
constexpr double maximumReverbRate = 1000000.0;
} // namespace

MEffectsRack::MEffectsRack() = default;

MEffectsRack::~MEffectsRack()
{
    chorus.releaseBuffers();
}

void MEffectsRack::prepare(double rate)
{
    sampleRate = rate;
    // Example: a rate of 100 Hz reaches the reverb as 196 Hz, while the other units get the rate
    // unclamped.
    reverb.setSampleRate(std::clamp(rate, minimumReverbRate, maximumReverbRate));
    chorus.setSampleRate(static_cast<float>(rate));
    for (auto* stage : {&amp[0], &amp[1], &cabinet[0], &cabinet[1]})
        stage->reset();
    delay.clear();
    reverb.reset();
    // A 0.01 s ramp, which is 480 steps at 48 kHz.
    delay.mix.reset(rate, 0.01);

    // 1/sqrt(2), computed in float and then widened.
    const double q = static_cast<double>(1.0f / std::sqrt(2.0f));
    for (int side = 0; side < 2; ++side)
    {
        // The delay's wet filters are redesigned for the new rate on each side.
        delay.highPass[side].design(highPass, 150.0, rate, q, 0.0);
        delay.lowPass[side].design(lowPass, 12000.0, rate, q, 0.0);
    }
}

void MEffectsRack::setTempo(float newBpm, int newBeatsPerBar)
{
    bpm = newBpm;
    beatsPerBar = newBeatsPerBar;
}

float MEffectsRack::delaySeconds(float delayTime, std::int32_t syncIndex, float tempo, std::int32_t barBeats)
{
    double seconds = delayTime;
    // Example: 120 bpm, 4 beats per bar and index 3 (division 4) give 4 x 60 / 120 / 4 = 0.5 s;
    // index 8 (division 3) gives about 0.667 s. An index outside 1..13, or a tempo of 0 or below,
    // keeps delayTime.
    if (syncIndex >= 1 && syncIndex <= 13 && tempo > 0.0f)
        seconds = static_cast<double>(barBeats) * 60.0 / static_cast<double>(tempo) /
                  static_cast<double>(noteDivisionTable[static_cast<std::size_t>(syncIndex - 1)]);
    return static_cast<float>(seconds);
}

void MEffectsRack::setParameters(MInstrumentParams& params)
{
    ampEnabled = params.distortionEnabled != 0;
    delayEnabled = params.delayEnabled != 0;
    chorusEnabled = params.chorusEnabled != 0;
    reverbEnabled = params.reverbEnabled != 0;

    // After this write-back the block holds the send as its reverb mix, with damping 1, size 0.6
    // and width 0.7, until those fields are set again.
    if (params.reverbEnabled == 0 && params.reverbSend > 0.0f)
    {
        reverbEnabled = true;
        params.reverbMix = params.reverbSend;
        params.reverbDamping = 1.0f;
        params.reverbSize = 0.6f;
        params.reverbWidth = 0.7f;
    }

    // A disabled amp keeps its last drive, gain and mix until it is enabled and this function runs
    // again.
    if (ampEnabled)
        for (auto& stage : amp)
        {
            stage.setDrive(params.distortionDrive, sampleRate);
            stage.setGain(params.distortionGain);
            stage.setMix(params.distortionMix);
        }

    // Only the flag is set here; no settings are passed to the cabinet stages.
    cabinetEnabled = params.cabinetEnabled != 0;

    if (delayEnabled)
    {
        const float rate = static_cast<float>(sampleRate);
        // The delay ignores times above 8 s and keeps the previous length for that side.
        delay.setLeftTime(delaySeconds(params.delayTime, params.delaySyncLeft, bpm, beatsPerBar), rate);
        delay.setRightTime(delaySeconds(params.delayTime, params.delaySyncRight, bpm, beatsPerBar), rate);
        delay.setFeedback(params.delayFeedback);
        delay.setMix(params.delayMix);
    }

    if (chorusEnabled)
    {
        chorus.setFrequency(params.chorusFrequency);
        chorus.setDepth(params.chorusMod);
        chorus.setMix(params.chorusMix);
    }

    if (reverbEnabled)
    {
        juce::Reverb::Parameters settings;
        settings.roomSize = params.reverbSize;
        settings.damping = params.reverbDamping;
        settings.wetLevel = params.reverbMix;
        // Dry and wet sum to 1: a mix of 0.3 gives 0.7 dry and 0.3 wet.
        settings.dryLevel = 1.0f - params.reverbMix;
        settings.width = params.reverbWidth;
        settings.freezeMode = 0.0f;
        reverb.setParameters(settings);
    }
}

void MEffectsRack::process(float& left, float& right)
{
    if (ampEnabled)
    {
        amp[0].processAmp(left);
        amp[1].processAmp(right);
    }
    if (cabinetEnabled)
    {
        cabinet[0].processCabinet(left);
        cabinet[1].processCabinet(right);
    }
    if (delayEnabled)
    {
        // The delay leaves its inputs alone and puts its results in outLeft and outRight, so they
        // are copied back for the chorus and reverb.
        delay.process(left, right);
        left = delay.outLeft;
        right = delay.outRight;
    }
    if (chorusEnabled)
        chorus.process(left, right);
    if (reverbEnabled)
    {
        // A block of one sample per channel.
        reverb.processStereo(&left, &right, 1);
        // The framework's reverb keeps what it is fed: a result that is not finite clears it.
        if (!std::isfinite(left) || !std::isfinite(right))
        {
            reverb.reset();
            left = right = 0.0f;
        }
    }
}
