#include "engine/MZone.h"

#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/RelaxedAccess.h"

#include <algorithm>
#include <cmath>

namespace
{
// One-pole coefficient per sample for a time constant of `ms` at `rate` Hz.
float coefficientForTime(float ms, float rate)
{
    return 1.0f - std::exp(-1.0f / (ms * rate / 1000.0f));
}
} // namespace

MZone::MZone(MInstrument& owner)
    : instrument(owner), isStreaming(relaxedLoad(owner.params.streamingEnabled) != 0),
      uses16Bit(relaxedLoad(owner.params.stream16Bit) != 0),
      streamBufferLength(relaxedLoad(owner.params.streamBufferLength))
{
}

MZone::~MZone()
{
    instrument.stopAllVoices();
}

void MZone::updateDerived()
{
    const float rate = instrument.getSampleRate();

    float attackScale = 1.0f, decayScale = 1.0f, releaseScale = 1.0f, sustainOffsetDb = 0.0f;
    float groupVolume = 0.0f, groupPan = 0.0f;
    if (group != nullptr)
    {
        const MGroupParams& g = group->params;
        attackScale = relaxedLoad(g.attackScale);
        decayScale = relaxedLoad(g.decayScale);
        releaseScale = relaxedLoad(g.releaseScale);
        sustainOffsetDb = (relaxedLoad(g.sustainScale) - 1.0f) * 30.0f;
        groupVolume = relaxedLoad(g.volume);
        groupPan = relaxedLoad(g.pan);
    }

    const float attack = relaxedLoad(params.attack) * attackScale;
    float decay = relaxedLoad(params.decay) * decayScale;
    float release = relaxedLoad(params.release) * releaseScale;
    const float sustainDb = std::min(0.0f, relaxedLoad(params.sustain) + sustainOffsetDb);

    if (sustainDb < 0.0f && decay == 0.0f)
        decay = 1.0f;
    if (release <= 0.0f && relaxedLoad(params.loopMode) != 1)
        release = 1.0f;

    relaxedStore(attackCoef, attack > 0.0f ? coefficientForTime(attack, rate) : 1.0f);
    relaxedStore(decayCoef, decay > 0.0f ? coefficientForTime(decay, rate) : 0.0f);
    relaxedStore(releaseCoef, release > 0.0f ? coefficientForTime(release, rate) : 0.0f);
    relaxedStore(sustainGain, std::pow(10.0f, sustainDb / 20.0f));

    const float volumeDb = relaxedLoad(params.volume) + groupVolume;
    const bool groupSilenced = group != nullptr && groupVolume <= -30.0f;
    relaxedStore(volumeGain, groupSilenced ? 0.0f : std::pow(10.0f, volumeDb / 20.0f));

    const float pan = std::clamp(relaxedLoad(params.pan) + groupPan, -1.0f, 1.0f);
    if (pan <= 0.0f)
    {
        relaxedStore(panLeft, 1.0f);
        relaxedStore(panRight, std::fabs(pan + 1.0f));
    }
    else
    {
        relaxedStore(panRight, 1.0f);
        relaxedStore(panLeft, std::fabs(1.0f - pan));
    }
}
