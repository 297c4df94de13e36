#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The host's notes, controllers and pitch bend on their way to the open editor, which shows them on its
// keyboards, note buttons and knobs. The audio thread pushes them into a fixed ring without waiting,
// allocating or calling the system; the editor's timer drains the ring on the message thread. The
// audio thread never touches the editor itself, so the editor may close at any moment.
class EditorMidiMirror
{
public:
    // Events waiting at most; while the editor is slower than the host, later events are dropped.
    static constexpr std::size_t capacity = 1024;

    struct Event
    {
        std::array<std::uint8_t, 3> bytes{};
        std::uint8_t size = 0;
    };

    // Message thread: the editor is shown (true) or hidden or gone (false). Enabling drops what a
    // previous editor left behind.
    void setEnabled(bool shouldMirror);

    // Any thread. True while an editor is shown.
    bool isEnabled() const { return enabled.load(std::memory_order_acquire); }

    // Audio thread (one producer at a time): queues an event of 1 to 3 bytes while an editor is shown.
    // False when it was not queued (no editor shown, wrong size, or the ring is full).
    bool push(const std::uint8_t* bytes, int size);

    // Message thread (the one consumer): hands every waiting event to `handle`, oldest first.
    template <typename Handler> void drain(Handler&& handle)
    {
        std::size_t tail = readIndex.load(std::memory_order_relaxed);
        const std::size_t head = writeIndex.load(std::memory_order_acquire);
        while (tail != head)
        {
            handle(events[tail % capacity]);
            ++tail;
            readIndex.store(tail, std::memory_order_release);
        }
    }

private:
    std::array<Event, capacity> events{};
    std::atomic<std::size_t> writeIndex{0};
    std::atomic<std::size_t> readIndex{0};
    std::atomic<bool> enabled{false};
};
