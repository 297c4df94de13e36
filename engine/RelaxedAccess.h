#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A whole record of aligned 32-bit words read word by word with the access above, for records that
// other threads write field by field meanwhile. Each word is whole; the record as a whole may mix
// values from before and after another thread's change.
template <typename Record> inline Record relaxedLoadRecord(const Record& record)
{
    static_assert(sizeof(Record) % 4 == 0 && alignof(Record) >= 4);
    constexpr std::size_t wordCount = sizeof(Record) / 4;
    std::uint32_t words[wordCount];
    const auto* source = reinterpret_cast<const std::uint32_t*>(&record);
    for (std::size_t i = 0; i < wordCount; ++i)
        words[i] = relaxedLoad(source[i]);
    Record copy;
    std::memcpy(&copy, words, sizeof copy);
    return copy;
}

// Writes a whole record word by word with the access above.
template <typename Record> inline void relaxedStoreRecord(Record& record, const Record& value)
{
    static_assert(sizeof(Record) % 4 == 0 && alignof(Record) >= 4);
    constexpr std::size_t wordCount = sizeof(Record) / 4;
    std::uint32_t words[wordCount];
    std::memcpy(words, &value, sizeof words);
    auto* target = reinterpret_cast<std::uint32_t*>(&record);
    for (std::size_t i = 0; i < wordCount; ++i)
        relaxedStore(target[i], words[i]);
}
