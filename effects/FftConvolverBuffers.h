#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace fftconvolver
{

// An owned array that only allocates when its size changes; every resize leaves it zero-filled.
template <typename T> class Buffer
{
public:
    Buffer() = default;
    explicit Buffer(std::size_t initialSize) { resize(initialSize); }
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Not on the audio thread unless the size is unchanged (then it only clears).
    void resize(std::size_t newSize)
    {
        if (newSize != size)
        {
            data.reset();
            size = 0;
            if (newSize > 0)
                data = std::make_unique<T[]>(newSize);
            size = newSize;
        }
        clear();
    }
    void clear() { std::fill(data.get(), data.get() + size, T()); }
    // Exchanges the arrays without allocating.
    void swap(Buffer& other) noexcept
    {
        std::swap(data, other.data);
        std::swap(size, other.size);
    }

    T* get() { return data.get(); }
    const T* get() const { return data.get(); }
    std::size_t getSize() const { return size; }
    T& operator[](std::size_t index) { return data[index]; }
    const T& operator[](std::size_t index) const { return data[index]; }

private:
    std::unique_ptr<T[]> data;
    std::size_t size = 0;
};

// Bins 0 .. N/2 of an N-point real transform, real and imaginary parts apart, zero-filled.
class SplitSpectrum
{
public:
    explicit SplitSpectrum(std::size_t binCount) : size(binCount), re(binCount), im(binCount) {}
    virtual ~SplitSpectrum() = default;

    void clear()
    {
        re.clear();
        im.clear();
    }
    void copyFrom(const SplitSpectrum& other)
    {
        std::copy(other.re.get(), other.re.get() + size, re.get());
        std::copy(other.im.get(), other.im.get() + size, im.get());
    }

    std::size_t size;
    Buffer<float> re;
    Buffer<float> im;
};

// re[i] += reA reB - imA imB, im[i] += reA imB + imA reB.
inline void complexMultiplyAccumulateArrays(float* re, float* im, const float* reA, const float* imA,
                                            const float* reB, const float* imB, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        re[i] = reA[i] * reB[i] - imA[i] * imB[i] + re[i];
        im[i] = reA[i] * imB[i] + imA[i] * reB[i] + im[i];
    }
}

// result += a x b over result's bins.
inline void complexMultiplyAccumulate(SplitSpectrum& result, const SplitSpectrum& a, const SplitSpectrum& b)
{
    complexMultiplyAccumulateArrays(result.re.get(), result.im.get(), a.re.get(), a.im.get(), b.re.get(),
                                    b.im.get(), result.size);
}

// result[i] = a[i] + b[i].
inline void sumArrays(float* result, const float* a, const float* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        result[i] = a[i] + b[i];
}

} // namespace fftconvolver
