#include "effects/R4Fft.h"

#include "effects/RealDft.h"

#include <cmath>

namespace audiofft
{

void R4Fft::init(std::size_t newSize)
{
    if (newSize == size)
        return;
    workArea.resize(static_cast<std::size_t>(std::sqrt(static_cast<double>(newSize))) + 2, 0);
    table.resize(newSize / 2);
    workBuffer.resize(newSize);
    size = newSize;

    const int twiddleCount = static_cast<int>(newSize / 4);
    const int cosineCount = static_cast<int>(newSize / 4);
    makeTwiddleTable(twiddleCount, workArea.data(), table.data());
    makeCosineTable(cosineCount, workArea.data(), table.data() + twiddleCount);
}

void R4Fft::forward(const float* data, float* re, float* im)
{
    const std::size_t half = size / 2;
    double* a = workBuffer.data();
    for (std::size_t j = 0; j < size; ++j)
        a[j] = static_cast<double>(data[j]);

    realDft(static_cast<int>(size), 1, a, workArea.data(), table.data());

    for (std::size_t k = 0; k < half; ++k)
    {
        re[k] = static_cast<float>(a[2 * k]);
        im[k] = static_cast<float>(-a[2 * k + 1]);
    }
    re[half] = -im[0];
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void R4Fft::inverse(float* data, const float* re, const float* im)
{
    const std::size_t half = size / 2;
    double* a = workBuffer.data();
    for (std::size_t k = 0; k < half; ++k)
    {
        a[2 * k] = static_cast<double>(re[k]);
        a[2 * k + 1] = -static_cast<double>(im[k]);
    }
    a[1] = static_cast<double>(re[half]);

    realDft(static_cast<int>(size), -1, a, workArea.data(), table.data());

    scaleToFloat(data, a, 2.0 / static_cast<double>(size), size);
}

void scaleToFloat(float* destination, const double* source, double scale, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i] * scale);
}

} // namespace audiofft
