#include "AllocationCounter.h"

#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>
#endif
#include <new>

namespace
{
#if defined(_WIN32)
void* alignedMalloc(std::size_t alignment, std::size_t size)
{
    return _aligned_malloc(size, alignment);
}
void alignedFree(void* memory)
{
    _aligned_free(memory);
}
#else
void* alignedMalloc(std::size_t alignment, std::size_t size)
{
    return std::aligned_alloc(alignment, size);
}
void alignedFree(void* memory)
{
    std::free(memory);
}
#endif

thread_local bool countingOnThisThread = false;
thread_local long allocationsOnThisThread = 0;

void* allocate(std::size_t size)
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
    if (size == 0)
        size = 1;
    if (void* memory = std::malloc(size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
    const auto align = static_cast<std::size_t>(alignment);
    size = (size + align - 1) / align * align;
    if (void* memory = alignedMalloc(align, size == 0 ? align : size))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { alignedFree(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { alignedFree(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { alignedFree(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { alignedFree(memory); }

namespace test_support
{

ScopedAllocationCounter::ScopedAllocationCounter()
    : startCount(allocationsOnThisThread), wasCounting(countingOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    countingOnThisThread = wasCounting;
}

long ScopedAllocationCounter::allocations() const
{
    return allocationsOnThisThread - startCount;
}

} // namespace test_support
