#pragma once

#include "engine/MGroup.h"
#include "engine/MInstrument.h"

#include <cstdint>

// What each control code binds a control to in the engine: the field a knob or fader shows and writes
// (with its position mapping, what the engine recomputes after a write, and the knob's double-click
// default), the field a combo box selects and the switch a button toggles. Codes that bind nothing
// show 0 and write nothing. Fields are read and written whole as relaxed atomics, so the audio thread
// may read them meanwhile; the caller holds the engine structure when it passes a group.
namespace controlBinding
{
// Knob and fader codes of a group's record (100 to 107).
bool isGroupKnobCode(int code);

// A knob's or fader's position 0..1 for the engine's value of an instrument code, 0 for codes that bind
// none.
double instrumentKnobValue(const MInstrument& engine, int code);
// The same for a group code.
double groupKnobValue(const MGroupParams& group, int code);

// Writes the field of an instrument code from a position and recomputes the engine's derived values
// when the field needs it. False when the code binds no field.
bool writeInstrumentKnob(MInstrument& engine, int code, double position);
// Writes the field of a group code into the group and recomputes its zones when the field needs it.
void writeGroupKnob(MGroup& group, int code, double position);

// The position a knob returns to on a double click; -1 for codes without one.
double knobDefault(int code);

// The field a combo box with `code` selects, null for codes without one; the group codes (100 to 102)
// select a field of `group`, none without a group.
std::int32_t* comboBoxField(MInstrumentParams& params, MGroup* group, int code);
bool isGroupComboBoxCode(int code);
// Whether the engine recomputes its derived values after a combo box with `code` wrote its field.
bool comboBoxWriteRecomputes(int code);

// The effect switch a toggle button with `code` shows and writes (200 to 204); null for other codes.
std::int32_t* effectSwitchField(MInstrumentParams& params, int code);
} // namespace controlBinding
