#include "resources/AmpShaperCurve.h"

#include <cmath>

double diodeClipperOutput(double x)
{
    if (x < 0.0)
        return -diodeClipperOutput(-x);
    // The left side grows monotonically in y and exceeds x at y = x, so bisect on [0, x] until the
    // interval can shrink no more.
    double low = 0.0, high = x;
    for (;;)
    {
        const double middle = 0.5 * (low + high);
        if (middle <= low || middle >= high)
            return middle;
        if (middle + 0.02 * std::sinh(middle / 0.026) < x)
            low = middle;
        else
            high = middle;
    }
}

const std::array<float, ampShaperCurveLength>& ampShaperCurve()
{
    static const std::array<float, ampShaperCurveLength> curve = []
    {
        std::array<float, ampShaperCurveLength> result{};
        for (std::size_t k = 1; k <= ampShaperCurveCentre; ++k)
        {
            const float y = static_cast<float>(diodeClipperOutput(static_cast<double>(k) / 1000.0));
            result[ampShaperCurveCentre + k] = y;
            result[ampShaperCurveCentre - k] = -y;
        }
        return result;
    }();
    return curve;
}
