/*
 * Holds the tables that tie each control code to what it drives: value rows for knobs (target
 * field, position and value conversions, knob default, skew, what to recompute, optional host
 * parameter), choice rows for combo boxes and switch rows for buttons. The three lookups search
 * these arrays by code. A compile-time check requires each host parameter's range, in field units,
 * to equal the held range listed in RecordFloatRanges.h. It also requires every held settings
 * float to have a host parameter.
 */
#include "controls/ControlTable.h"

#include "engine/RecordFloatRanges.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
using P = MInstrumentParams;
using G = MGroupParams;
using controlTable::Choice;
using controlTable::HostParameter;
using controlTable::noKnobDefault;
using controlTable::Recompute;
using controlTable::Switch;
using controlTable::Target;
using controlTable::Value;

// The kind says which of the three field pointers a row uses. The other two are left null.
constexpr Target instrumentFloat(float P::*field)
{
    return {Target::Kind::instrumentFloat, field, nullptr, nullptr};
}

constexpr Target instrumentInt(std::int32_t P::*field)
{
    return {Target::Kind::instrumentInt, nullptr, field, nullptr};
}

constexpr Target groupFloat(float G::*field)
{
    return {Target::Kind::groupFloat, nullptr, nullptr, field};
}

constexpr Target pitchBend{Target::Kind::pitchBend};

// Each mapping between a control's position x and a value v, written as the player's controls have
// always computed it: float fields in single precision where they are read as floats, writes in double
// precision unless a row says otherwise.

// Milliseconds over a knob of one second.
double millisecondsPosition(double v)
{
    // The division is done in float, so 250 ms gives position 0.25.
    return static_cast<float>(v) / 1000.0f;
}

double absoluteMilliseconds(double x)
{
    // The absolute value keeps a negative position from giving a negative time. Position 0.25
    // gives 250 ms.
    return std::abs(x * 1000.0);
}

double milliseconds(double x)
{
    return x * 1000.0;
}

// The volume knobs span -30 to +6 dB: position = (dB - max) / (max - min) + 1.
constexpr float volumeKnobMinimum = -30.0f;
constexpr float volumeKnobMaximum = 6.0f;
constexpr float volumeKnobSpan = volumeKnobMaximum - volumeKnobMinimum;
// This is the position of 0 dB: 1 - 6/36 ≈ 0.833, the same as volumePosition(0) = (0 - 6)/36 + 1.
constexpr float volumeKnobDefault = 1.0f - volumeKnobMaximum / volumeKnobSpan;

double volumePosition(double v)
{
    // For example, -12 dB gives (-12 - 6)/36 + 1 = 0.5, and -30 dB gives 0.
    return (static_cast<float>(v) - volumeKnobMaximum) / volumeKnobSpan + 1.0f;
}

// In single precision, as the knob shows it.
double singlePrecisionVolume(double x)
{
    // Position 0.5 gives (0.5 - 1) × 36 + 6 = -12 dB. The input is rounded to float first.
    return (static_cast<float>(x) - 1.0f) * volumeKnobSpan + volumeKnobMaximum;
}

double volume(double x)
{
    // This is the double-precision form used by the group volume row. It gives the same -12 dB at
    // 0.5, without the float rounding.
    return (x - 1.0) * volumeKnobSpan + volumeKnobMaximum;
}

// -1 (left) to 1 (right).
double panPosition(double v)
{
    // Pan -1 gives 0, pan 0 gives 0.5 and pan 1 gives 1.
    return (static_cast<float>(v) + 1.0f) / 2.0f;
}

double bipolar(double x)
{
    // Maps 0..1 back to -1..1, so 0.75 gives 0.5. Both pan rows and pitch bend share it.
    return (x - 0.5) * 2.0;
}

double lfoRatePosition(double v)
{
    return static_cast<float>(v) / 20.0f;
}

double lfoRate(double x)
{
    // Adding 0.001 before scaling means position 0 gives 0.02 Hz rather than 0. Position 1 gives
    // 20.02 Hz.
    return std::abs(x + 0.001) * 20.0;
}

double identity(double v)
{
    return v;
}

double absolute(double x)
{
    // Used for LFO depth and reverb send, so a negative position never gives a negative amount.
    return std::abs(x);
}

// Whole dB below 0 over -60..0 and -30..0.
double floorPosition(double v)
{
    // The velocity floor spans -60..0 dB, so -30 dB sits at 0.5.
    return v / 60.0 + 1.0;
}

double floorDb(double x)
{
    // Position 0.5 gives -30 dB. The row's target is an int field.
    return (x - 1.0) * 60.0;
}

double ceilingPosition(double v)
{
    // The velocity ceiling spans -30..0 dB, so -15 dB sits at 0.5.
    return v / 30.0 + 1.0;
}

double ceilingDb(double x)
{
    return (x - 1.0) * 30.0;
}

double bendPosition(double v)
{
    // Bend -1 gives 0 and bend 1 gives 1. The value side uses bipolar.
    return static_cast<float>(v) * 0.5f + 0.5f;
}

double velocityPosition(double v)
{
    // Velocity 64 gives about 0.504, and 127 gives 1.
    return v / 127.0;
}

double velocity(double x)
{
    return x * 127.0;
}

// Envelope scales 0..2.
double scalePosition(double v)
{
    // A scale of 1 sits at position 0.5, which is the knob default envelopeScale gives.
    return static_cast<float>(v) * 0.5f;
}

double scale(double x)
{
    return x * 2.0;
}

// Semitones over -12..12.
double tunePosition(double v)
{
    // Zero semitones sits at 0.5. Position 0.25 maps back to -6 through tune.
    return (static_cast<float>(v) + 12.0f) / 24.0f;
}

double tune(double x)
{
    return (x - 0.5) * 24.0;
}

// A skew of 1 gives a linear knob.
constexpr double noSkew = 1.0;
// Glide and cutoff spend most of their travel on small values: the middle position gives 0.5^5.
constexpr double lowEndSkew = 0.2;
// Glide's host range is 0..1 seconds. Multiplied by this, it becomes 0..1000 in the field's units,
// and that product is what isHeldRange compares.
constexpr float secondsToMilliseconds = 1000.0f;

// A null name marks a row with no host parameter. Such rows are skipped by the range check.
constexpr HostParameter noHost{};

constexpr HostParameter host(const char* name, const char* label, float minimum, float maximum,
                             float defaultValue, float fieldPerHostUnit = 1.0f)
{
    // By default fieldPerHostUnit is 1, so host units and field units are the same.
    return {name, label, minimum, maximum, defaultValue, fieldPerHostUnit};
}

// An effect amount: the field itself on the knob and on the host's 0..1.
constexpr Value effectAmount(int code, float P::*field, double knobDefault, const char* hostName)
{
    // The knob position and the field value are the same number, and the host default is 0.
    return {code,
            instrumentFloat(field),
            identity,
            identity,
            knobDefault,
            noSkew,
            Recompute::engineParameters,
            host(hostName, "", 0.0f, 1.0f, 0.0f)};
}

// A group's envelope scale: 0..2 on the host, 1 by default there.
constexpr Value envelopeScale(int code, float G::*field, const char* hostName)
{
    // The knob default 0.5 corresponds to a scale of 1, which matches the host default.
    return {code,
            groupFloat(field),
            scalePosition,
            scale,
            0.5,
            noSkew,
            Recompute::groupZones,
            host(hostName, "", 0.0f, 2.0f, 1.0f)};
}

// Code, engine value, position of a value, value of a position, knob default, skew, recompute, host.
constexpr Value values[] = {
    {knobCode::glideTime, instrumentFloat(&P::glideTime), millisecondsPosition, absoluteMilliseconds, 0.5,
     lowEndSkew, Recompute::nothing, host("Glide Time", "s", 0.0f, 1.0f, 0.0f, secondsToMilliseconds)},
    {knobCode::volume, instrumentFloat(&P::volume), volumePosition, singlePrecisionVolume, volumeKnobDefault,
     noSkew, Recompute::engineParameters, host("Gain", "dB", -60.0f, 6.0f, 0.0f)},
    {knobCode::pan, instrumentFloat(&P::pan), panPosition, bipolar, 0.5, noSkew, Recompute::engineParameters,
     host("Pan", "", -1.0f, 1.0f, 0.0f)},
    {knobCode::lfoRate, instrumentFloat(&P::lfoRate), lfoRatePosition, lfoRate, 0.0, noSkew,
     Recompute::engineParameters, host("LFO Rate", "hz", 0.001f, 20.0f, 1.0f)},
    {knobCode::lfoDepth, instrumentFloat(&P::lfoDepth), identity, absolute, 0.0, noSkew, Recompute::nothing,
     host("LFO Depth", "", 0.0f, 1.0f, 1.0f)},
    {knobCode::reverbSend, instrumentFloat(&P::reverbSend), identity, absolute, 0.0, noSkew,
     Recompute::engineParameters, noHost},
    {knobCode::velocityFloor, instrumentInt(&P::velocityFloorDb), floorPosition, floorDb, 0.0, noSkew,
     Recompute::engineParameters, noHost},
    {knobCode::velocityCeiling, instrumentInt(&P::velocityCeilingDb), ceilingPosition, ceilingDb, 1.0, noSkew,
     Recompute::engineParameters, noHost},
    {knobCode::pitchBend, pitchBend, bendPosition, bipolar, 0.5, noSkew, Recompute::nothing, noHost},
    {knobCode::filterCutoff, instrumentFloat(&P::filterCutoff), identity, identity, 1.0, lowEndSkew,
     Recompute::engineParameters, host("Filter Cutoff Frequency", "", 0.0f, 1.0f, 1.0f)},
    {knobCode::fixedVelocity, instrumentInt(&P::fixedVelocity), velocityPosition, velocity, noKnobDefault,
     noSkew, Recompute::nothing, noHost},

    {knobCode::groupVolume, groupFloat(&G::volume), volumePosition, volume, volumeKnobDefault, noSkew,
     Recompute::groupZones, host("Gain", "dB", -60.0f, 6.0f, 0.0f)},
    envelopeScale(knobCode::groupAttack, &G::attackScale, "Attack"),
    envelopeScale(knobCode::groupDecay, &G::decayScale, "Decay"),
    envelopeScale(knobCode::groupSustain, &G::sustainScale, "Sustain"),
    envelopeScale(knobCode::groupRelease, &G::releaseScale, "Release"),
    {knobCode::groupReleaseFade, groupFloat(&G::releaseTriggerFadeTime), millisecondsPosition, milliseconds,
     0.0, noSkew, Recompute::groupZones, noHost},
    {knobCode::groupPan, groupFloat(&G::pan), panPosition, bipolar, 0.5, noSkew, Recompute::groupZones,
     host("Pan", "", -1.0f, 1.0f, 0.0f)},
    {knobCode::groupTune, groupFloat(&G::tune), tunePosition, tune, 0.5, noSkew, Recompute::nothing,
     host("Tune", "semitone", -12.0f, 12.0f, 0.0f)},

    effectAmount(knobCode::distortionDrive, &P::distortionDrive, 0.5, "Distortion Drive"),
    effectAmount(knobCode::distortionGain, &P::distortionGain, 0.5, "Distortion Gain"),
    effectAmount(knobCode::distortionMix, &P::distortionMix, 0.5, "Distortion Mix"),
    {knobCode::delayTime, instrumentFloat(&P::delayTime), identity, identity, 0.25, noSkew,
     Recompute::engineParameters, host("Delay Time", "s", 0.0f, 8.0f, 0.0f)},
    effectAmount(knobCode::delayFeedback, &P::delayFeedback, 0.3, "Delay Feedback"),
    effectAmount(knobCode::delayMix, &P::delayMix, 0.5, "Delay Mix"),
    effectAmount(knobCode::chorusFrequency, &P::chorusFrequency, 0.5, "Chorus Frequency"),
    effectAmount(knobCode::chorusMod, &P::chorusMod, 0.5, "Chorus Mod"),
    effectAmount(knobCode::chorusMix, &P::chorusMix, 0.5, "Chorus Mix"),
    effectAmount(knobCode::reverbSize, &P::reverbSize, 0.5, "Reverb Size"),
    effectAmount(knobCode::reverbDamping, &P::reverbDamping, 0.5, "Reverb Damping"),
    effectAmount(knobCode::reverbWidth, &P::reverbWidth, 0.5, "Reverb Width"),
    effectAmount(knobCode::reverbMix, &P::reverbMix, 0.5, "Reverb Mix"),
};

// A host parameter's range, in the field's units, is the range instrument files and saved states hold
// the field to (RecordFloatRanges.h).
template <typename Record, std::size_t count>
constexpr bool isHeldRange(const HostParameter& host, const std::array<FloatFieldRange<Record>, count>& ranges,
                           float Record::*field)
{
    // The first range entry for the field decides. Both ends, once scaled to field units, must
    // equal the held minimum and maximum exactly.
    for (const auto& range : ranges)
        if (range.field == field)
            return host.minimum * host.fieldPerHostUnit == range.minimum &&
                   host.maximum * host.fieldPerHostUnit == range.maximum;
    // A field with no held range fails the check.
    return false;
}

constexpr bool hostRangesAreTheHeldRanges()
{
    // The first pass checks host to held range. The second pass checks that every held settings
    // float is covered by a host row.
    for (const Value& row : values)
    {
        if (row.host.name == nullptr)
            continue;
        // A host row whose target is an int field or pitch bend makes held false. As a result,
        // host parameters can only drive float fields.
        const bool held = row.target.kind == Target::Kind::instrumentFloat
                              ? isHeldRange(row.host, settingsFloatRanges, row.target.instrumentFloat)
                              : row.target.kind == Target::Kind::groupFloat &&
                                    isHeldRange(row.host, groupFloatRanges, row.target.groupFloat);
        if (!held)
            return false;
    }
    // Each held float of the settings block is a host parameter's.
    for (const auto& range : settingsFloatRanges)
        if (std::none_of(std::begin(values), std::end(values), [&](const Value& row)
                         { return row.host.name != nullptr && row.target.instrumentFloat == range.field; }))
            return false;
    // Reached only when both directions hold.
    return true;
}
// This is evaluated at compile time, so any mismatch stops the build.
static_assert(hostRangesAreTheHeldRanges(), "a host parameter's range differs from its field's held range");

// Used as the highest allowed index, so a choice using it has no table-set bound below the int
// range.
constexpr std::int32_t anyIndex = std::numeric_limits<std::int32_t>::max();
// Outputs 1 to 16: main only, or main and one of the 15 aux pairs.
constexpr std::int32_t highestOutputBusIndex = 15;

constexpr const char* interpolationItems[] = {"Low", "Mid", "High"};
constexpr const char* velocityCurveItems[] = {"Normal", "Weak", "Strong"};
constexpr const char* voiceModeItems[] = {"Poly", "Mono", "Legato"};
constexpr const char* lfoShapeItems[] = {"Triangle", "Sin", "Saw", "Square", "Exponent"};
constexpr const char* lfoTargetItems[] = {"None", "Pitch", "Expression", "Pan"};
constexpr const char* modSourceItems[] = {"None", "Mod Wheel", "After Touch", "Velocity"};
constexpr const char* filterTypeItems[] = {"None", "Low Pass", "High Pass"};
constexpr const char* switchTypeItems[] = {"Always", "Channel", "Note", "Controller", "Program", "Manual"};
constexpr const char* zonePickModeItems[] = {"Stack", "Round Robin", "Random Robin", "Total Random"};
constexpr const char* outputBusItems[] = {"1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                          "9", "10", "11", "12", "13", "14", "15", "16"};
constexpr const char* delaySyncItems[] = {"Use time",
                                          "1/1",
                                          "1/2",
                                          "1/4",
                                          "1/8",
                                          "1/16",
                                          "1/32",
                                          "1/64",
                                          "1/2 Triplet (1/3)",
                                          "1/4 Triplet (1/6)",
                                          "1/8 Triplet (1/12)",
                                          "1/16 Triplet (1/24)",
                                          "1/32 Triplet (1/48)",
                                          "1/64 Triplet (1/96)"};

// Each row gives a code, its items, an instrument field or a group field (the other null), a flag
// and the highest allowed index. The output bus limit of 15 matches the 16 items, indices 0 to 15.
constexpr Choice choices[] = {
    {comboBoxCode::interpolation, interpolationItems, &P::interpolationMode, nullptr, false, anyIndex},
    {comboBoxCode::velocityCurve, velocityCurveItems, &P::velocityCurve, nullptr, false, anyIndex},
    {comboBoxCode::voiceMode, voiceModeItems, &P::voiceMode, nullptr, false, anyIndex},
    {comboBoxCode::lfoShape, lfoShapeItems, &P::lfoShape, nullptr, true, anyIndex},
    {comboBoxCode::lfoTarget, lfoTargetItems, &P::lfoTarget, nullptr, false, anyIndex},
    {comboBoxCode::modSource, modSourceItems, &P::modSource, nullptr, false, anyIndex},
    {comboBoxCode::filterType, filterTypeItems, &P::filterType, nullptr, true, anyIndex},
    {comboBoxCode::switchType, switchTypeItems, nullptr, &G::switchType, false, anyIndex},
    {comboBoxCode::zonePickMode, zonePickModeItems, nullptr, &G::zonePickMode, false, anyIndex},
    {comboBoxCode::outputBus, outputBusItems, nullptr, &G::outputBus, false, highestOutputBusIndex},
    {comboBoxCode::delaySyncLeft, delaySyncItems, &P::delaySyncLeft, nullptr, true, anyIndex},
    {comboBoxCode::delaySyncRight, delaySyncItems, &P::delaySyncRight, nullptr, true, anyIndex},
};

// Each row gives a code, an instrument int field or a group field, and a host parameter name. The
// name is null where the button has no host parameter.
constexpr Switch switches[] = {
    {buttonCode::releaseTrigger, nullptr, &G::releaseTrigger, nullptr},
    {buttonCode::mute, nullptr, &G::muted, nullptr},
    {buttonCode::distortion, &P::distortionEnabled, nullptr, "Distortion Enable"},
    {buttonCode::delay, &P::delayEnabled, nullptr, "Delay Enable"},
    {buttonCode::chorus, &P::chorusEnabled, nullptr, "Chorus Enable"},
    {buttonCode::reverb, &P::reverbEnabled, nullptr, "Reverb Enable"},
    {buttonCode::cabinet, &P::cabinetEnabled, nullptr, nullptr},
};

// A linear search that returns the first row with the code, or null when none has it. If a code
// appears twice, only the first row can be reached.
template <typename Row, std::size_t count> const Row* find(const Row (&rows)[count], int code)
{
    for (const auto& row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}
} // namespace

namespace controlTable
{
// Returns a pointer into the static table, so it stays valid for the whole program. Callers must
// check for null when the code has no row.
const Value* valueRow(int code)
{
    return find(values, code);
}

const Choice* choiceRow(int code)
{
    return find(choices, code);
}

const Switch* switchRow(int code)
{
    return find(switches, code);
}
} // namespace controlTable
