#pragma once

#include <juce_core/juce_core.h>

// A control's group mask (property "9"): a decimal number of any length whose bit i selects the group
// at index i. Read as the framework's big-integer parser reads base 10: leading blanks and a minus sign
// are skipped, every other non-digit character is ignored, and the bits of the magnitude count.
namespace groupMask
{
// The indices below `groupCount` whose bits are set, in rising order. Only the last `groupCount`
// digits can change those bits, so the cost grows with the group count, not with the text's length.
juce::Array<int> selectedGroups(const juce::String& mask, int groupCount);
} // namespace groupMask
