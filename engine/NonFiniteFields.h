#pragma once

#include "engine/MGroupParams.h"
#include "engine/MInstrumentParams.h"
#include "engine/MZoneParams.h"

// Records read from files or states may hold floats that are not finite (infinities, NaN), which
// would poison gains, envelopes and filters. These replace each such float field with the value the
// field has in a new engine, group or zone. Any thread, on a record it alone writes.
void replaceNonFiniteFields(MInstrumentParams& params);
void replaceNonFiniteFields(MGroupParams& params);
void replaceNonFiniteFields(MZoneParams& params);
