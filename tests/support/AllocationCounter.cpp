/*
 * Counts heap allocations and releases per thread, and only while counting is switched on for that
 * thread. The hook point is chosen at compile time: sanitizer builds register callbacks with the
 * sanitizer's allocator, Windows builds replace the global operator new and delete, and other
 * builds replace the C allocation functions and forward to glibc's __libc_ entry points. Each of
 * these paths ends in countAllocation or countRelease, which touch only thread-local state.
 * ScopedAllocationCounter switches counting on, remembers the counters at its start and reports
 * differences, so counters can nest.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#if defined(_WIN32)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers interpose malloc themselves, so in those builds counting goes through their hooks
// instead of replacing allocation functions; the first test reads GCC's macros, the second Clang's
// __has_feature.
#define SAMPLER_COUNT_THROUGH_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SAMPLER_COUNT_THROUGH_SANITIZER_HOOKS 1
#endif
#endif

namespace
{
// Read inside the allocator itself: initial-exec storage is reached without calling into it.
#if defined(_WIN32)
#define SAMPLER_ALLOCATOR_TLS thread_local
#else
#define SAMPLER_ALLOCATOR_TLS thread_local __attribute__((tls_model("initial-exec")))
#endif
// Off by default, so a thread counts only while a ScopedAllocationCounter lives on it; the
// counters keep growing across scopes and are read as differences.
SAMPLER_ALLOCATOR_TLS bool countingOnThisThread = false;
SAMPLER_ALLOCATOR_TLS long allocationsOnThisThread = 0;
SAMPLER_ALLOCATOR_TLS long releasesOnThisThread = 0;

void countAllocation()
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
}

// Deleting or freeing a null pointer returns no block, so it is not counted.
void countRelease(const volatile void* memory)
{
    if (countingOnThisThread && memory != nullptr)
        ++releasesOnThisThread;
}
} // namespace

#if defined(SAMPLER_COUNT_THROUGH_SANITIZER_HOOKS)

// The sanitizer owns malloc; it calls these for every allocation and release it serves.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*,
                                                                              std::size_t),
                                                         void (*onRelease)(const volatile void*));

namespace
{
// Adapts the sanitizer's allocation hook signature; the pointer and size are not needed to count.
void onAllocation(const volatile void*, std::size_t)
{
    countAllocation();
}

// Runs during static initialisation, before any test body; the result is kept only so that the
// call is made.
[[maybe_unused]] const bool hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(onAllocation, countRelease) != 0;
} // namespace

#elif defined(_WIN32)

// The Windows C runtime offers no way in below malloc: C++ allocations are counted where they begin.
namespace
{
void* allocate(std::size_t size)
{
    countAllocation();
    // malloc(0) may return null, which would read as failure, so a zero-byte request asks for one
    // byte; real failure throws bad_alloc as operator new must.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    const auto align = static_cast<std::size_t>(alignment);
    // A zero size asks for one alignment unit instead.
    if (void* memory = _aligned_malloc(size == 0 ? align : size, align))
        return memory;
    throw std::bad_alloc();
}

// Blocks from malloc go back through free and those from _aligned_malloc through _aligned_free, so
// each delete overload below is paired with the new of the same alignment.
void release(void* memory)
{
    countRelease(memory);
    std::free(memory);
}

void releaseAligned(void* memory)
{
    countRelease(memory);
    _aligned_free(memory);
}
} // namespace

// clang-format off
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse allocate and turn its bad_alloc into null.
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
// Sized deletes ignore the size; free needs only the pointer.
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { releaseAligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { releaseAligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { releaseAligned(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { releaseAligned(memory); }
// clang-format on

#else

// The C allocator of this program is glibc's, reached through its __libc_ entry points, with every
// call counted on its way through. Every allocation function a library may call is replaced, so that
// each block is released by the allocator that made it. operator new and delete end here too.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* memory, std::size_t size);
    void __libc_free(void* memory);
    void* __libc_memalign(std::size_t alignment, std::size_t size);

    // Each replacement counts and forwards to the glibc function doing the same job, so a block is
    // always returned to the allocator that made it.
    void* malloc(std::size_t size)
    {
        countAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* memory, std::size_t size)
    {
        // A realloc counts as one allocation whatever it does with the old block, and the old
        // block is never counted as released.
        countAllocation();
        return __libc_realloc(memory, size);
    }

    void free(void* memory)
    {
        countRelease(memory);
        __libc_free(memory);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign(alignment, size);
    }

    // Served by memalign with the same arguments.
    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** memory, std::size_t alignment, std::size_t size)
    {
        // Rejected alignments return EINVAL before counting, so they add nothing: 16 on a 64-bit
        // build passes, 24 does not. A failed memalign is still counted and leaves *memory
        // unchanged.
        const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
        if (!powerOfTwo || alignment % sizeof(void*) != 0)
            return EINVAL;
        countAllocation();
        void* block = __libc_memalign(alignment, size);
        if (block == nullptr)
            return ENOMEM;
        *memory = block;
        return 0;
    }
}

#endif

namespace test_support
{

// Saves both counters and whether counting was already on, then turns it on for this thread.
ScopedAllocationCounter::ScopedAllocationCounter()
    : startAllocations(allocationsOnThisThread), startReleases(releasesOnThisThread),
      wasCounting(countingOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Restores the earlier flag instead of clearing it, so an inner counter ending does not stop
    // an outer one.
    countingOnThisThread = wasCounting;
}

long ScopedAllocationCounter::allocations() const
{
    // Includes nested counters' counts: an outer counter started at 10 sees two allocations, an
    // inner one then starts at 12 and sees three; the inner reports 3, the outer 5.
    return allocationsOnThisThread - startAllocations;
}

long ScopedAllocationCounter::releases() const
{
    return releasesOnThisThread - startReleases;
}

} // namespace test_support
