#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Carries program changes that hosts send on other threads (the VST3 wrapper sends them from its
// audio callback) to the message thread: the sender stores the index and triggers JUCE's asynchronous
// updater, nothing more; the newest index wins, and the handler runs once on the message thread.
class ProgramChangeMailbox : private juce::AsyncUpdater
{
public:
    // Message thread. `handler` runs on the message thread with the newest index.
    explicit ProgramChangeMailbox(std::function<void(int)> handler) : deliver(std::move(handler)) {}
    // Message thread; a pending change is dropped.
    ~ProgramChangeMailbox() override { cancelPendingUpdate(); }

    // Any thread.
    void post(int index)
    {
        pending.store(index, std::memory_order_release);
        triggerAsyncUpdate();
    }

    // Any thread. True while a change waits for the message thread.
    bool hasPending() const { return pending.load(std::memory_order_acquire) != none; }

private:
    static constexpr int none = -1;

    void handleAsyncUpdate() override
    {
        const int index = pending.exchange(none, std::memory_order_acq_rel);
        if (index != none)
            deliver(index);
    }

    std::function<void(int)> deliver;
    std::atomic<int> pending{none};
};
