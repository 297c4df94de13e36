/*
 * Replaces each non-finite float of an instrument, group or zone record with a fallback. One
 * helper walks a list of member-pointer and fallback pairs, so each record type needs only its own
 * table.
 */
#include "engine/NonFiniteFields.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
// A NaN or an infinity of either sign is replaced; every finite value is kept, however large.
void replaceNonFinite(float& field, float fallback)
{
    if (!std::isfinite(field))
        field = fallback;
}

template <typename Record>
void replaceAll(Record& record, std::initializer_list<std::pair<float Record::*, float>> fields)
{
    // Pairs are applied in list order, and each must name a float member of Record or the list
    // does not convert.
    for (const auto& [field, fallback] : fields)
        replaceNonFinite(record.*field, fallback);
}
} // namespace

void replaceNonFiniteFields(MInstrumentParams& p)
{
    using P = MInstrumentParams;
    replaceAll(p, {{&P::glideTime, 0.0f},     {&P::volume, 0.0f},          {&P::pan, 0.0f},
                   {&P::lfoRate, 3.0f},       {&P::lfoDepth, 0.0f},        {&P::reverbSend, 0.0f},
                   {&P::filterCutoff, 0.0f},  {&P::distortionDrive, 1.0f}, {&P::distortionGain, 0.7f},
                   {&P::distortionMix, 0.5f}, {&P::delayTime, 0.25f},      {&P::delayFeedback, 0.01f},
                   {&P::delayMix, 0.5f},      {&P::chorusFrequency, 0.5f}, {&P::chorusMod, 0.5f},
                   {&P::chorusMix, 0.5f},     {&P::reverbSize, 0.6f},      {&P::reverbDamping, 1.0f},
                   {&P::reverbWidth, 0.7f},   {&P::reverbMix, 0.5f}});
}

void replaceNonFiniteFields(MGroupParams& p)
{
    using P = MGroupParams;
    replaceAll(p, {{&P::attackScale, 1.0f},
                   {&P::decayScale, 1.0f},
                   {&P::sustainScale, 1.0f},
                   {&P::releaseScale, 1.0f},
                   {&P::releaseTriggerFadeTime, 0.0f},
                   {&P::volume, 0.0f},
                   {&P::pan, 0.0f},
                   {&P::tune, 0.0f}});
}

void replaceNonFiniteFields(MZoneParams& p)
{
    using P = MZoneParams;
    // Release falls back to 100 ms and the other zone floats to 0: a NaN release becomes 100.0f,
    // an infinite volume 0 dB.
    replaceAll(p, {{&P::volume, 0.0f},
                   {&P::pan, 0.0f},
                   {&P::attack, 0.0f},
                   {&P::decay, 0.0f},
                   {&P::sustain, 0.0f},
                   {&P::release, 100.0f},
                   {&P::tune, 0.0f}});
}
