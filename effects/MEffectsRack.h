#pragma once

#include "effects/MAmpStage.h"
#include "effects/MChorus.h"
#include "effects/MStereoDelay.h"
#include "engine/MInstrumentParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Bar divisions of the delay-sync indexes 1..13: noteDivisionTable[index - 1]. Index 0 means
// "use the delay time"; indexes 8..13 are triplets.
inline constexpr std::array<float, 13> noteDivisionTable = {1, 2, 4, 8, 16, 32, 64, 3, 6, 12, 24, 48, 96};

// The engine's stereo effect chain: distortion (two amp stages), cabinet (two more, convolving),
// tempo-syncable delay, chorus and reverb, each behind its own flag, run one sample at a time on
// the main output pair. No virtual operations, no locks; all buffers are allocated at
// construction, only the chorus lines again by prepare.
class MEffectsRack
{
public:
    // Not on the audio thread: allocates every buffer (the delay lines for 8 s at 192 kHz).
    MEffectsRack();
    // Frees the chorus lines, then the units.
    ~MEffectsRack();
    MEffectsRack(const MEffectsRack&) = delete;
    MEffectsRack& operator=(const MEffectsRack&) = delete;

    // Only while processing is suspended (the engine's set-sample-rate step): takes the new rate,
    // reallocates the chorus lines, clears the delay, reverb and amp-stage states. Delay lengths
    // and chorus rates follow at the next setParameters.
    void prepare(double sampleRate);
    // Any thread: stores the host tempo and the time-signature numerator; the caller then calls
    // setParameters where the delay needs it.
    void setTempo(float newBpm, int newBeatsPerBar);
    // Any thread that changed the settings block (no lock against process; a redesign writes
    // several coefficients in turn). Applies the block to the units; when the reverb is off but
    // its send is above 0, turns the reverb on and writes the send settings back into the block.
    // Allocates nothing.
    void setParameters(MInstrumentParams& params);
    // Audio thread: one stereo sample of the main pair through the enabled units, in place.
    void process(float& left, float& right);

    // Inspection, any thread (values may be changing).
    const juce::Reverb& getReverb() const { return reverb; }
    const MStereoDelay& getDelay() const { return delay; }
    const MAmpStage& getAmp(int side) const { return amp[side]; }
    const MAmpStage& getCabinet(int side) const { return cabinet[side]; }
    const MChorus& getChorus() const { return chorus; }
    double getSampleRate() const { return sampleRate; }
    bool isAmpEnabled() const { return ampEnabled; }
    bool isDelayEnabled() const { return delayEnabled; }
    bool isChorusEnabled() const { return chorusEnabled; }
    bool isReverbEnabled() const { return reverbEnabled; }
    bool isCabinetEnabled() const { return cabinetEnabled; }

    // Seconds of a delay side: the delay time, or one bar divided by the division of a sync index
    // 1..13 when bpm is above 0. Computed in double, rounded to float.
    static float delaySeconds(float delayTime, std::int32_t syncIndex, float bpm, std::int32_t beatsPerBar);

private:
    juce::Reverb reverb;
    MStereoDelay delay;
    MAmpStage amp[2];
    MAmpStage cabinet[2];
    MChorus chorus;
    double sampleRate = 48000.0;
    bool ampEnabled = false;
    bool delayEnabled = false;
    bool chorusEnabled = false;
    bool reverbEnabled = false;
    bool cabinetEnabled = false;
    float bpm = 120.0f;
    std::int32_t beatsPerBar = 4;
};
