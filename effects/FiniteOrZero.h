#pragma once

#include <cmath>

// A sample that is not finite as silence: an infinity or NaN kept in a filter's history, a delay line
// or an output would stay there for good.
inline float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
