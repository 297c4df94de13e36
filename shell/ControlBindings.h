#pragma once

#include "controls/ControlTable.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"

#include <cstdint>
#include <vector>

// The rows of the control table applied to the engine: the value a knob or fader shows and writes,
// with what the engine recomputes after a write, and the fields of combo boxes and switches. Fields
// are read and written whole as relaxed atomics, so the audio thread may read them meanwhile; the
// caller holds the engine structure when it passes groups.
namespace controlBinding
{
// A knob's or fader's position 0..1 for the engine's value of `row`; 0 for a group row without a
// group.
double positionOf(const controlTable::Value& row, const MInstrument& engine, const MGroup* group);

// Writes the value of `position` into the field of `row`: the engine's, or each group's of `groups`
// (null entries skipped), and recomputes what the row says.
void write(const controlTable::Value& row, MInstrument& engine, const std::vector<MGroup*>& groups,
           double position);

// The field a combo box or a switch of `row` drives: of the settings block, or of `group` for a group
// row (null without a group).
std::int32_t* fieldOf(const controlTable::Choice& row, MInstrumentParams& params, MGroup* group);
std::int32_t* fieldOf(const controlTable::Switch& row, MInstrumentParams& params, MGroup* group);
} // namespace controlBinding
