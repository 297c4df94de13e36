/*
 * Converts between engine parameter fields and control positions 0..1, keyed by control code.
 * Reads map a field to a position. Writes map a position back, store it with a relaxed atomic
 * store, then call the instrument's updateParams or the group's updateZones when the field needs
 * it. Thirteen effect codes go through one table that pairs each code with a pointer to a float
 * member and a default, so reading, writing and the default for those codes all use the same
 * entry. Combo box and switch lookups return the int32 field itself for the caller to read or
 * write.
 */
#include "editor/ControlBindings.h"

#include "engine/RelaxedAccess.h"

#include <cmath>

namespace
{
// The effect settings whose knobs show and write the field itself, and their double-click defaults.
struct EffectKnob
{
    int code;
    // The float member that the knob reads and writes unscaled: the position is the value.
    float MInstrumentParams::*field;
    double knobDefault;
};

// Searched linearly by findEffectKnob, so each code must appear once; a duplicate would never be
// found.
constexpr EffectKnob effectKnobs[] = {
    {400, &MInstrumentParams::distortionDrive, 0.5}, {401, &MInstrumentParams::distortionGain, 0.5},
    {402, &MInstrumentParams::distortionMix, 0.5},   {405, &MInstrumentParams::delayTime, 0.25},
    {406, &MInstrumentParams::delayFeedback, 0.3},   {407, &MInstrumentParams::delayMix, 0.5},
    {408, &MInstrumentParams::chorusFrequency, 0.5}, {409, &MInstrumentParams::chorusMod, 0.5},
    {410, &MInstrumentParams::chorusMix, 0.5},       {411, &MInstrumentParams::reverbSize, 0.5},
    {412, &MInstrumentParams::reverbDamping, 0.5},   {413, &MInstrumentParams::reverbWidth, 0.5},
    {414, &MInstrumentParams::reverbMix, 0.5},
};

// Null for codes outside the table, which sends the read, write and default functions to their own
// fallback values.
const EffectKnob* findEffectKnob(int code)
{
    for (const auto& knob : effectKnobs)
        if (knob.code == code)
            return &knob;
    return nullptr;
}

// The volume knobs span -30 to +6 dB: position = (dB - max) / (max - min) + 1.
constexpr float volumeKnobMinimum = -30.0f;
constexpr float volumeKnobMaximum = 6.0f;
constexpr float volumeKnobSpan = volumeKnobMaximum - volumeKnobMinimum;

// -30 dB gives 0, +6 dB gives 1 and 0 dB gives 30/36 ≈ 0.833. Nothing clamps, so values outside
// the span give positions below 0 or above 1.
float volumePosition(float db)
{
    return (db - volumeKnobMaximum) / volumeKnobSpan + 1.0f;
}

// Casts the value to the field's own type before the relaxed store, so double positions can be
// written into float or int32 fields.
template <typename Field, typename Value> void store(Field& field, Value value)
{
    relaxedStore(field, static_cast<Field>(value));
}
} // namespace

namespace controlBinding
{
bool isGroupKnobCode(int code)
{
    return code >= 100 && code <= 107;
}

// Each case inverts the matching case of writeInstrumentKnob: a glide time of 500 reads 0.5, a pan
// of -1 reads 0 and a pitch bend of 0 reads 0.5.
double instrumentKnobValue(const MInstrument& engine, int code)
{
    const MInstrumentParams& p = engine.params;
    switch (code)
    {
    case 1:
        return relaxedLoad(p.glideTime) / 1000.0f;
    case 2:
        return volumePosition(relaxedLoad(p.volume));
    case 3:
        return (relaxedLoad(p.pan) + 1.0f) / 2.0f;
    case 4:
        return relaxedLoad(p.lfoRate) / 20.0f;
    case 5:
        return relaxedLoad(p.lfoDepth);
    case 6:
        return relaxedLoad(p.reverbSend);
    case 7:
        // A floor of -60 dB reads 0 and 0 dB reads 1; the ceiling below maps -30..0 dB to 0..1 the
        // same way.
        return relaxedLoad(p.velocityFloorDb) / 60.0 + 1.0;
    case 8:
        return relaxedLoad(p.velocityCeilingDb) / 30.0 + 1.0;
    case 9:
        // Pitch bend comes from the engine's accessor, not from a params field.
        return engine.getPitchBend() * 0.5f + 0.5f;
    case 10:
        return relaxedLoad(p.filterCutoff);
    case 11:
        return relaxedLoad(p.fixedVelocity) / 127.0;
    default:
        if (const auto* effect = findEffectKnob(code))
            return relaxedLoad(p.*(effect->field));
        return 0.0;
    }
}

double groupKnobValue(const MGroupParams& g, int code)
{
    switch (code)
    {
    case 100:
        return volumePosition(relaxedLoad(g.volume));
    case 101:
        // Scales span 0..2, so a scale of 1 sits at mid position 0.5.
        return relaxedLoad(g.attackScale) * 0.5f;
    case 102:
        return relaxedLoad(g.decayScale) * 0.5f;
    case 103:
        return relaxedLoad(g.sustainScale) * 0.5f;
    case 104:
        return relaxedLoad(g.releaseScale) * 0.5f;
    case 105:
        return relaxedLoad(g.releaseTriggerFadeTime) / 1000.0f;
    case 106:
        return (relaxedLoad(g.pan) + 1.0f) / 2.0f;
    case 107:
        // Tune spans -12..+12, with 0 at position 0.5.
        return (relaxedLoad(g.tune) + 12.0f) / 24.0f;
    default:
        return 0.0;
    }
}

// Cases that return straight away (glide, LFO depth, pitch bend, fixed velocity) skip
// updateParams. The others break to it. Returns false only for codes that bind nothing.
bool writeInstrumentKnob(MInstrument& engine, int code, double x)
{
    MInstrumentParams& p = engine.params;
    switch (code)
    {
    case 1:
        // abs keeps the glide time non-negative for positions below 0.
        store(p.glideTime, std::abs(x * 1000.0));
        return true;
    case 2:
        // In single precision, as the knob shows it.
        store(p.volume, (static_cast<float>(x) - 1.0f) * volumeKnobSpan + volumeKnobMaximum);
        break;
    case 3:
        store(p.pan, (x - 0.5) * 2.0);
        break;
    case 4:
        // The 0.001 offset keeps the rate above zero: position 0 gives 0.02 and position 1 gives
        // 20.02.
        store(p.lfoRate, std::abs(x + 0.001) * 20.0);
        break;
    case 5:
        store(p.lfoDepth, std::abs(x));
        return true;
    case 6:
        store(p.reverbSend, std::abs(x));
        break;
    case 7:
        store(p.velocityFloorDb, (x - 1.0) * 60.0);
        break;
    case 8:
        store(p.velocityCeilingDb, (x - 1.0) * 30.0);
        break;
    case 9:
        engine.setPitchBend(static_cast<float>((x - 0.5) * 2.0));
        return true;
    case 10:
        store(p.filterCutoff, x);
        break;
    case 11:
        store(p.fixedVelocity, x * 127.0);
        return true;
    default:
        if (const auto* effect = findEffectKnob(code))
        {
            // Effect fields take the position unscaled, and the break leads to updateParams, so
            // every effect write triggers a recompute.
            store(p.*(effect->field), x);
            break;
        }
        // Returns before updateParams, so an unknown code leaves the engine untouched.
        return false;
    }
    engine.updateParams();
    return true;
}

void writeGroupKnob(MGroup& group, int code, double x)
{
    MGroupParams& g = group.params;
    switch (code)
    {
    case 100:
        // Computed in double, unlike the instrument volume: position 0.5 gives (0.5 - 1) * 36 + 6
        // = -12 dB.
        store(g.volume, (x - 1.0) * volumeKnobSpan + volumeKnobMaximum);
        break;
    case 101:
        store(g.attackScale, x * 2.0);
        break;
    case 102:
        store(g.decayScale, x * 2.0);
        break;
    case 103:
        store(g.sustainScale, x * 2.0);
        break;
    case 104:
        store(g.releaseScale, x * 2.0);
        break;
    case 105:
        store(g.releaseTriggerFadeTime, x * 1000.0);
        break;
    case 106:
        store(g.pan, (x - 0.5) * 2.0);
        break;
    case 107:
        // Tune returns before updateZones, as does the default branch, which writes nothing.
        store(g.tune, (x - 0.5) * 24.0);
        return;
    default:
        return;
    }
    group.updateZones();
}

double knobDefault(int code)
{
    // Knob positions, not engine values. 1 - 6/36 ≈ 0.833 is what volumePosition gives for 0 dB,
    // and 0.5 is mid travel, such as centre pan or zero tune.
    constexpr float volumeDefault = 1.0f - 6.0f / 36.0f;
    switch (code)
    {
    case 1:
    case 3:
    case 9:
    case 101:
    case 102:
    case 103:
    case 104:
    case 106:
    case 107:
        return 0.5;
    case 2:
    case 100:
        return volumeDefault;
    case 4:
    case 5:
    case 6:
    case 7:
    case 105:
        return 0.0;
    case 8:
    case 10:
        return 1.0;
    default:
        if (const auto* effect = findEffectKnob(code))
            return effect->knobDefault;
        return -1.0;
    }
}

// Instrument codes 1 to 7, 200 and 201 need no group. Group codes return null when group is null,
// which looks the same as a code that binds nothing.
std::int32_t* comboBoxField(MInstrumentParams& p, MGroup* group, int code)
{
    switch (code)
    {
    case 1:
        return &p.interpolationMode;
    case 2:
        return &p.velocityCurve;
    case 3:
        return &p.voiceMode;
    case 4:
        return &p.lfoShape;
    case 5:
        return &p.lfoTarget;
    case 6:
        return &p.modSource;
    case 7:
        return &p.filterType;
    case 200:
        return &p.delaySyncLeft;
    case 201:
        return &p.delaySyncRight;
    case 100:
        return group != nullptr ? &group->params.switchType : nullptr;
    case 101:
        return group != nullptr ? &group->params.zonePickMode : nullptr;
    case 102:
        return group != nullptr ? &group->params.outputBus : nullptr;
    default:
        return nullptr;
    }
}

bool isGroupComboBoxCode(int code)
{
    return code >= 100 && code <= 102;
}

// True for LFO shape, filter type and both delay sync fields; writes to the other combo fields
// don't recompute.
bool comboBoxWriteRecomputes(int code)
{
    return code == 4 || code == 7 || code == 200 || code == 201;
}

// Codes 200 and 201 also appear among the combo box codes. The function called, and so the control
// kind, decides which field a code means.
std::int32_t* effectSwitchField(MInstrumentParams& p, int code)
{
    switch (code)
    {
    case 200:
        return &p.distortionEnabled;
    case 201:
        return &p.delayEnabled;
    case 202:
        return &p.chorusEnabled;
    case 203:
        return &p.reverbEnabled;
    case 204:
        return &p.cabinetEnabled;
    default:
        return nullptr;
    }
}
} // namespace controlBinding
