/*
 * Clamps each instrument float listed in the table to its range, in table order.
 */
#include "engine/RecordFloatRanges.h"

#include <algorithm>

void limitToSettingsRanges(MInstrumentParams& params)
{
    for (const auto& range : settingsFloatRanges)
        params.*range.field = std::clamp(params.*range.field, range.minimum, range.maximum);
}
