/*
 * Runs one mono sample at a time through either the amp path or the cabinet path. processAmp
 * upsamples linearly by oversampling and runs each sub-sample through the drive filter designed by
 * designDriveFilter. Each filtered sub-sample is looked up in the shaper curve with 4-point
 * interpolation and low-passed. Only the last sub-sample is kept, blended with the dry input by
 * mix. processCabinet scales around a one-sample call of the ImprovConv that loadCabinetImpulse
 * fills.
 */
#include "effects/MAmpStage.h"

#include "resources/AmpShaperCurve.h"
#include "resources/CabinetImpulse.h"

#include <algorithm>
#include <cmath>

MAmpStage::MAmpStage() : impulse(cabinetImpulseLength, 0.0f)
{
    // The shaper table is built on first use: do it here, away from the audio thread.
    (void)ampShaperCurve();

    oversampling = 8;
    stageRate = 44100.0f;
    drive.reset(441);
    drive.setTargetValue(0.99f);
    lastDrive = 0.99f;
    previousInput = 0.0f;
    a0 = a1 = a2 = b0 = b1 = b2 = 0.0f;
    clearToneState();
    setDrive(0.9f, 44100.0);
    // The buffer is sized after oversampling is set, because processAmp writes oversampling
    // entries per input sample.
    oversampleBuffer = std::make_unique<float[]>(static_cast<std::size_t>(oversampling));
    outputGain = 6.2215986f;
    gain.reset(441);
    gain.setTargetValue(1.0f);
    mix.reset(441);
    mix.setTargetValue(1.0f);
    reset();
    loadCabinetImpulse();
}

void MAmpStage::setDrive(float newDrive, double sampleRate)
{
    // Above 1 the gain network's resistor turns negative and the filter unstable.
    newDrive = newDrive >= 0.0f ? std::min(newDrive, 1.0f) : 0.0f;
    drive.setTargetValue(newDrive);
    const float stepped = drive.getNextValue();
    if (stepped == lastDrive)
        return;
    stageRate = static_cast<float>(sampleRate);
    lastDrive = stepped;
    designDriveFilter(newDrive, sampleRate);
}

void MAmpStage::designDriveFilter(float driveAmount, double sampleRate)
{
    // Bilinear transform of H(s) = (1 + tn s + p s²) / (1 + td s + p s²) at the oversampled rate,
    // where k is twice that rate: 2 · 8 · 44100 = 705600. Drive 1 gives r1 = 4700 and drive 0
    // gives 1004700.
    const float r1 = (1.0f - driveAmount) * 1000000.0f + 4700.0f;
    const double c1 = 0.047e-6, c2 = 10e-12, r2 = 1000000.0;
    const double tn = c1 * r1 + c1 * r2 + c2 * r2;
    const double td = c1 * r1 + c2 * r2;
    const double p = c1 * c2 * r1 * r2;
    const double k = 2.0 * oversampling * sampleRate;
    const double pk2 = p * k * k;
    b0 = static_cast<float>(1.0 + tn * k + pk2);
    b1 = static_cast<float>(2.0 - 2.0 * pk2);
    b2 = static_cast<float>(1.0 - tn * k + pk2);
    a0 = static_cast<float>(1.0 + td * k + pk2);
    a1 = static_cast<float>(2.0 - 2.0 * pk2);
    a2 = static_cast<float>(1.0 - td * k + pk2);
}

float MAmpStage::interpolate(float f, float yMinus1, float y0, float y1, float y2)
{
    const float z = f - 0.5f;
    const float even1 = y1 + y0, odd1 = y1 - y0;
    const float even2 = y2 + yMinus1, odd2 = y2 - yMinus1;
    const float c0 = even1 * 0.45868972f + even2 * 0.041314021f;
    const float c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
    const float c2 = even2 * 0.24614027f - even1 * 0.246185f;
    const float c3 = odd2 * 0.10174986f - odd1 * 0.36030924f;
    return ((c3 * z + c2) * z + c1) * z + c0;
}

void MAmpStage::processAmp(float& x)
{
    const float* curve = ampShaperCurve().data();
    const float x0 = x;
    // Linear steps run from the previous input to this one, so the last sub-sample (i = 7 at 8x)
    // lands on x0 itself.
    const float step = (x0 - previousInput) / static_cast<float>(oversampling);
    std::fill(oversampleBuffer.get(), oversampleBuffer.get() + oversampling, 0.0f);

    for (std::int32_t i = 0; i < oversampling; ++i)
    {
        const float u = static_cast<float>(i + 1) * step + previousInput;
        // The gain ramp advances once per sub-sample, which is eight times per input sample.
        const float g = gain.getNextValue();
        const float v = (g * 1.5f) * u;

        const float t = (b1 * x1 + b0 * v + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = t;
        // A step that is not finite (non-finite input, or an overflow) would stay in the history for
        // good; it reads the table middle, as an index formed from it would be undefined.
        if (!std::isfinite(t))
            clearToneState();
        const float limited = std::isfinite(t) ? std::min(4.5f, std::max(-4.5f, t)) : 0.0f;
        // Maps ±4.5 to table indices 500..9500. Example: t = 0.0012345 gives p = 5001.2345, k =
        // 5001 and f = 0.2345, interpolated from curve[5000..5003].
        const float p = limited * 1000.0f + 5000.0f;
        const float whole = std::floor(p);
        const auto k = static_cast<std::int32_t>(whole);
        const float f = p - whole;
        const float w =
            f == 0.0f ? curve[k] : interpolate(f, curve[k - 1], curve[k], curve[k + 1], curve[k + 2]);
        oversampleBuffer[static_cast<std::size_t>(i)] = lowPass.process(w);
    }
    previousInput = x0;

    // The mix ramp steps once per input sample. The wet value is scaled by outputGain and by 0.38
    // before the blend.
    const float m = mix.getNextValue();
    x = (1.0f - m) * x0 +
        (m * (oversampleBuffer[static_cast<std::size_t>(oversampling - 1)] * outputGain)) * 0.38f;
}

void MAmpStage::processCabinet(float& x)
{
    // The overall gain around the convolution is 0.02 · 2.7 = 0.054. One-sample calls work because
    // the convolver adds no latency.
    x = x * 0.02f;
    convolver.process(&x, &x, 1);
    x = x * 2.7f;
}

void MAmpStage::reset()
{
    // Uses the stageRate that setDrive last stored. The values passed are half of that rate and
    // the oversampled rate.
    lowPass.design(stageRate * 0.5f, static_cast<float>(oversampling) * stageRate);
    clearToneState();
}

void MAmpStage::loadCabinetImpulse()
{
    const auto& samples = cabinetImpulse();
    impulse.assign(samples.begin(), samples.end());
    // Head block 128 and tail block 4096, both already powers of two.
    convolver.init(128, 4096, impulse.data(), impulse.size());
}
