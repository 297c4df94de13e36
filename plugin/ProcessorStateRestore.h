#pragma once

#include <cstddef>

class MInstrument;

namespace processor_state
{
// How much of a saved binary part a restore could lay over the loaded instrument.
enum class RestoredParts
{
    nothing,       // shorter than the block and the two counts
    blockOnly,     // the group count differs from the engine's, or the records are cut short
    blockAndGroups // everything the chunk holds
};

// Job thread, with the engine's groups not being replaced meanwhile; the audio thread may render.
// Lays a saved binary part (see ProcessorState.h) over the loaded instrument as far as it can vouch
// for itself: nothing when it holds fewer than 600 bytes; else the user-facing fields of the settings
// block, then updateParams; and, only when the saved group count equals the engine's and every group
// record is there, each record (followed by updateZones), the active groups (rebuilt under the
// active-group lock) and the current group. A saved float that is not finite keeps the value the
// engine holds (after a load, the one the instrument's file gave it); a finite one is clamped to its
// range.
RestoredParts applyBinaryPart(MInstrument& engine, const void* data, std::size_t size);
} // namespace processor_state
