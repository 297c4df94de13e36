#pragma once

#include <cstddef>
#include <memory>
#include <optional>

namespace sound_file
{

// Bytes of the area through which sound files read every sample size they convert: one second of
// 24-bit stereo at 44,100 Hz.
inline constexpr std::size_t conversionBufferBytes = 264600;

// A conversion area (suitably aligned for any sample type). The owner of a thread that reads sound
// files creates one up front (the streaming thread's state, a load) and lends it to that thread, so
// that readers on different threads (a loading job, the streaming thread, other engines) never share
// one. It is never kept in thread-local storage: on Windows the runtime destroys such objects at
// thread exit inside the thread library's lock and then waits for the loader lock, which another of
// the module's threads, ending at the same time, holds while it waits for the thread library's lock.
class ConversionBuffer
{
public:
    // Any thread but the audio thread. data() is null when the memory cannot be had.
    ConversionBuffer() noexcept;
    ConversionBuffer(const ConversionBuffer&) = delete;
    ConversionBuffer& operator=(const ConversionBuffer&) = delete;

    void* data() const { return storage.get(); }

private:
    struct Release
    {
        void operator()(void* memory) const noexcept;
    };
    std::unique_ptr<void, Release> storage;
};

// Lends `buffer` to the calling thread for the lifetime of this object (a lend made before comes back
// afterwards). The buffer must outlive it. Created and destroyed on that thread.
class LentConversionBuffer
{
public:
    explicit LentConversionBuffer(ConversionBuffer& buffer) noexcept;
    ~LentConversionBuffer();
    LentConversionBuffer(const LentConversionBuffer&) = delete;
    LentConversionBuffer& operator=(const LentConversionBuffer&) = delete;

private:
    void* previous;
};

// Job or streaming thread, never the audio thread: a reader's conversion area for one read. The area
// lent to the calling thread, else one allocated for this read alone (a thread that reads without an
// owner's area: tests, tools); null when that memory cannot be had.
class ConversionArea
{
public:
    ConversionArea() noexcept;
    ConversionArea(const ConversionArea&) = delete;
    ConversionArea& operator=(const ConversionArea&) = delete;

    void* data() const { return area; }

private:
    std::optional<ConversionBuffer> own;
    void* area;
};

} // namespace sound_file
