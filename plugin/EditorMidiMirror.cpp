/*
 * A single-producer, single-consumer ring whose indices only grow; a slot is the index modulo
 * capacity.
 */
#include "plugin/EditorMidiMirror.h"

#include <algorithm>

void EditorMidiMirror::setEnabled(bool shouldMirror)
{
    // Moving the read index up to the write index drops events a previous editor left behind.
    if (shouldMirror && !isEnabled())
        readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
    enabled.store(shouldMirror, std::memory_order_release);
}

bool EditorMidiMirror::push(const std::uint8_t* bytes, int size)
{
    if (!isEnabled() || size < 1 || size > static_cast<int>(Event{}.bytes.size()))
        return false;
    const std::size_t head = writeIndex.load(std::memory_order_relaxed);
    // The difference counts waiting events.
    if (head - readIndex.load(std::memory_order_acquire) >= capacity)
        return false;
    Event& event = events[head % capacity];
    std::copy(bytes, bytes + size, event.bytes.begin());
    event.size = static_cast<std::uint8_t>(size);
    // The release store publishes the bytes before drain can see the new head.
    writeIndex.store(head + 1, std::memory_order_release);
    return true;
}
