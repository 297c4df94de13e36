#pragma once

#include "engine/MZoneParams.h"

namespace test_support
{

// The zone record most engine tests start from: every key and velocity, root key 60, no attack and no
// release, so a note sounds at the sample's own level from its first frame.
inline void makeFullRangeZone(MZoneParams& zone)
{
    zone.rootKey = 60;
    zone.lowKey = 0;
    zone.highKey = 127;
    zone.lowVelocity = 0;
    zone.highVelocity = 127;
    zone.attack = 0.0f;
    zone.release = 0.0f;
}

} // namespace test_support
