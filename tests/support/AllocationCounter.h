#pragma once

namespace test_support
{

// Counts heap allocations made by the current thread while an instance lives. Global operator new
// is replaced for the whole test program, so every allocation path is seen (containers, strings,
// std::function, JUCE).
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    long allocations() const;

private:
    long startCount;
    bool wasCounting;
};

} // namespace test_support
