#pragma once

#include <cstddef>

class MInstrument;

namespace processor_state
{
// Job thread, with the engine's groups not being replaced meanwhile; the audio thread may render.
// Lays a saved binary part (see ProcessorState.h) over the loaded instrument: the user-facing fields of
// the settings block, each float clamped to its range, then updateParams; and, only when the saved
// group count equals the engine's, every group record (followed by updateZones), the active groups
// (rebuilt under the active-group lock) and the current group. Applies nothing and returns false
// when the part is not usable (isUsableBinaryPart).
bool applyBinaryPart(MInstrument& engine, const void* data, std::size_t size);
} // namespace processor_state
