#pragma once

#include <atomic>

// Settings and record fields are shared between threads without a lock, each one aligned 32-bit
// value read and written whole. These helpers make such accesses well-defined atomics without
// changing the plain-data layout of the records.

template <typename T> inline T relaxedLoad(const T& field)
{
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T> inline void relaxedStore(T& field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
