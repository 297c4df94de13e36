#pragma once

#include "engine/RecordFloatRanges.h"
#include "plugin/ProcessorState.h"

#include <array>
#include <cstddef>

// Which words of the saved settings block and group records a restore takes, and the ranges of their
// floats. Offsets are counted from the start of the block or record.
namespace processor_state
{
// The 32-bit words of the settings block that a restore copies: the user-facing settings. Never the
// stream and voice fields (0 to 28), the reverb send (76), the reserved word (88), the colour (100),
// clipping (104) or the reserved tail (192 on).
constexpr std::array<std::size_t, 36> restoredBlockWords = {
    32,  36,  40,  44,  48,  52,  56,  60,  64,  68,  72,  80,  84,  92,  96,  108, 112, 116,
    120, 124, 128, 132, 136, 140, 144, 148, 152, 156, 160, 164, 168, 172, 176, 180, 184, 188};

// The floats among them, with the ranges the instrument file's reader applies too: a finite value is
// clamped to its range.
inline constexpr const auto& restoredBlockFloats = settingsFloatRanges;

// The float words of a group record; a restore replaces the whole record.
inline constexpr const auto& groupRecordFloats = groupFloatRanges;

constexpr std::size_t groupActiveOffset = 88;
} // namespace processor_state
