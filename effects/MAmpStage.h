#pragma once

#include "effects/MOnePoleLowPass.h"
#include "effects/fftconvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

// One mono unit of the rack, used as distortion (processAmp: 8x oversampled drive filter,
// tabled diode-clipper shaper and one-pole low-pass, mixed with the dry sample) or as cabinet
// (processCabinet: zero-latency convolution with the cabinet impulse). Each instance carries the
// state of both paths. Settings arrive without a lock from the rack's settings thread.
class MAmpStage
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // Not on the audio thread: designs the drive filter for drive 0.9 at 44100 Hz and loads the
    // cabinet impulse (allocating the convolver).
    MAmpStage();
    ~MAmpStage() = default;
    MAmpStage(const MAmpStage&) = delete;
    MAmpStage& operator=(const MAmpStage&) = delete;

    // Settings thread: steps the drive ramp toward `newDrive` (limited to 0..1) once and, when the
    // step changed it, designs the drive filter from `newDrive` at `sampleRate` (kept as stageRate).
    void setDrive(float newDrive, double sampleRate);
    // Settings thread: ramp targets of the input gain and the wet share.
    void setGain(float value) { gain.setTargetValue(value); }
    void setMix(float value) { mix.setTargetValue(value); }
    // Audio thread: one sample through the distortion, in place.
    void processAmp(float& x);
    // Audio thread: one sample through the cabinet convolution, in place.
    void processCabinet(float& x);
    // Processing suspended: redesigns the low-pass at stageRate and clears the drive-filter history.
    void reset();
    // Processing suspended: clears the drive-filter history.
    void clearToneState() { x1 = x2 = y1 = y2 = 0.0f; }
    // Not on the audio thread: copies the cabinet impulse and initialises the convolver with it.
    void loadCabinetImpulse();

    // Optimal 4-point, 4th-order interpolator for 2x-oversampled data between y0 and y1.
    static float interpolate(float fraction, float yMinus1, float y0, float y1, float y2);

    std::int32_t oversampling = 8;
    float previousInput = 0.0f;
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    MOnePoleLowPass lowPass;
    std::unique_ptr<float[]> oversampleBuffer;
    float outputGain = 6.2215986f;
    float lastDrive = 0.0f;
    Ramp drive;
    Ramp gain;
    Ramp mix;
    float stageRate = 44100.0f;
    fftconvolver::ImprovConv convolver;
    std::vector<float> impulse;

private:
    void designDriveFilter(float driveAmount, double sampleRate);
};
