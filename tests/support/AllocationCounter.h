#pragma once

namespace test_support
{

// Counts the heap calls the current thread makes while an instance lives, at the C allocator: every
// malloc, calloc, realloc, posix_memalign, aligned_alloc and memalign is an allocation, every free of
// a non-null pointer a release. operator new and delete, containers, strings, std::function and JUCE
// (which allocates with malloc and realloc) all end there, so nothing escapes the count. In a test
// program built with a sanitizer the sanitizer's allocator hooks do the counting. On Windows, where
// the C runtime offers no way in below malloc, operator new and delete are counted instead.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    long allocations() const;
    long releases() const;

private:
    long startAllocations;
    long startReleases;
    bool wasCounting;
};

} // namespace test_support
