#pragma once

#include "engine/MGroupParams.h"
#include "engine/MInstrumentParams.h"

#include <cstdint>
#include <span>

// The control codes of the player's controls, by control kind, and the one table of what each code
// binds in the engine: the field it drives, how a control's position 0..1 maps to the field's value
// and back, its double-click default, its skew, what the engine recomputes after a write, and the
// host parameter that drives the same field. The editor's controls, the host parameters and the group
// parameters all read it. Codes and rows are constant: any thread.

// Knobs and faders: each code names a value row (controlTable::valueRow), except the controllers.
namespace knobCode
{
constexpr int glideTime = 1;
constexpr int volume = 2;
constexpr int pan = 3;
constexpr int lfoRate = 4;
constexpr int lfoDepth = 5;
constexpr int reverbSend = 6;
constexpr int velocityFloor = 7;
constexpr int velocityCeiling = 8;
constexpr int pitchBend = 9;
constexpr int filterCutoff = 10;
constexpr int fixedVelocity = 11;
constexpr int groupVolume = 100;
constexpr int groupAttack = 101;
constexpr int groupDecay = 102;
constexpr int groupSustain = 103;
constexpr int groupRelease = 104;
constexpr int groupReleaseFade = 105;
constexpr int groupPan = 106;
constexpr int groupTune = 107;
// Codes 200 + c queue MIDI controller c; the engine's controller table has 128 entries.
constexpr int firstController = 200;
constexpr int lastController = firstController + 127;
constexpr int distortionDrive = 400;
constexpr int distortionGain = 401;
constexpr int distortionMix = 402;
constexpr int delayTime = 405;
constexpr int delayFeedback = 406;
constexpr int delayMix = 407;
constexpr int chorusFrequency = 408;
constexpr int chorusMod = 409;
constexpr int chorusMix = 410;
constexpr int reverbSize = 411;
constexpr int reverbDamping = 412;
constexpr int reverbWidth = 413;
constexpr int reverbMix = 414;

constexpr bool isController(int code)
{
    return code >= firstController && code <= lastController;
}
} // namespace knobCode

// Buttons: actions, and the switches of controlTable::switchRow.
namespace buttonCode
{
constexpr int instrumentMenu = 1;
constexpr int groupMenu = 2;
constexpr int loadInstrument = 3;
constexpr int previousInstrument = 4;
constexpr int nextInstrument = 5;
constexpr int previousGroup = 6;
constexpr int nextGroup = 7;
constexpr int panic = 9;
constexpr int note = 10;
constexpr int website = 11;
constexpr int releaseTrigger = 100;
constexpr int mute = 101;
constexpr int groupActive = 102;
constexpr int distortion = 200;
constexpr int delay = 201;
constexpr int chorus = 202;
constexpr int reverb = 203;
constexpr int cabinet = 204;
} // namespace buttonCode

// Combo boxes: each code names a choice row (controlTable::choiceRow).
namespace comboBoxCode
{
constexpr int interpolation = 1;
constexpr int velocityCurve = 2;
constexpr int voiceMode = 3;
constexpr int lfoShape = 4;
constexpr int lfoTarget = 5;
constexpr int modSource = 6;
constexpr int filterType = 7;
constexpr int switchType = 100;
constexpr int zonePickMode = 101;
constexpr int outputBus = 102;
constexpr int delaySyncLeft = 200;
constexpr int delaySyncRight = 201;
} // namespace comboBoxCode

// Labels: what they show; the first two also open the instrument and group menus.
namespace labelCode
{
constexpr int instrumentName = 1;
constexpr int currentGroup = 2;
constexpr int activeGroups = 3;
} // namespace labelCode

// On-screen keyboards: the code is the MIDI channel they play on, held to the 16 channels.
namespace keyboardCode
{
constexpr int firstChannel = 1;
constexpr int lastChannel = 16;
} // namespace keyboardCode

// Meters: code n shows output peak slot n - 1.
namespace meterCode
{
constexpr int firstSlot = 1;
} // namespace meterCode

namespace controlTable
{
// What the engine recomputes after a control wrote a value.
enum class Recompute
{
    nothing,
    engineParameters, // MInstrument::updateParams
    groupZones,       // MGroup::updateZones of each written group
};

// The engine value a row drives.
struct Target
{
    enum class Kind
    {
        instrumentFloat, // a float of the settings block
        instrumentInt,   // an int32 of the settings block, written truncated toward zero
        groupFloat,      // a float of each addressed group's record
        pitchBend,       // the engine's pitch bend (MInstrument::setPitchBend)
    };
    Kind kind;
    float MInstrumentParams::*instrumentFloat = nullptr;
    std::int32_t MInstrumentParams::*instrumentInt = nullptr;
    float MGroupParams::*groupFloat = nullptr;
};

// The host parameter that drives a row's field: its name (null for a row without one), unit label and
// range as the host sees them, and its default on the host's side only. The field receives the host's
// value times `fieldPerHostUnit`.
struct HostParameter
{
    const char* name = nullptr;
    const char* label = "";
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float fieldPerHostUnit = 1.0f;
};

// A knob or fader code and the value it binds.
struct Value
{
    int code;
    Target target;
    // The control's position for the engine's value, and the value a position writes (the field's
    // type then takes it).
    double (*positionOf)(double value);
    double (*valueAt)(double position);
    // The position a knob returns to on a double click; `noKnobDefault` for none.
    double knobDefault;
    // Of the knob's travel and of the host parameter's range; 1 is linear.
    double skew;
    Recompute recompute;
    HostParameter host;
};

constexpr double noKnobDefault = -1.0;

// A combo box code, the texts of its items (item i shows field value i) and the int32 field it selects
// by item index: a field of the settings block or of each addressed group's record. The index written
// is held to at most `highestIndex`.
struct Choice
{
    int code;
    std::span<const char* const> items;
    std::int32_t MInstrumentParams::*instrumentField;
    std::int32_t MGroupParams::*groupField;
    bool recomputesEngine; // MInstrument::updateParams after a write
    std::int32_t highestIndex;
};

// A toggle button code and the int32 flag it shows and writes (1 on, 0 off), of the settings block or
// of each addressed group's record; with the host switch that drives the same flag, when there is one.
struct Switch
{
    int code;
    std::int32_t MInstrumentParams::*instrumentField;
    std::int32_t MGroupParams::*groupField;
    const char* hostName;
};

// The row of a code; null for a code without one.
const Value* valueRow(int code);
const Choice* choiceRow(int code);
const Switch* switchRow(int code);
} // namespace controlTable
