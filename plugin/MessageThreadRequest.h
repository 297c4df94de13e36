#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// A question that a worker thread hands to the message thread without ever blocking on it for good:
// the worker posts the question, then waits for the answer in short slices and gives up when told to
// (its owner is being destroyed, possibly by the message thread itself, or the work that asked is no
// longer wanted). A request given up counts as finished: an answer that comes later is dropped.
class MessageThreadRequest
{
public:
    // Message thread (or whoever answers): stores the answer and wakes the worker. Later calls, and
    // calls after the worker gave up, are ignored.
    void finish(const juce::String& result = {});

    // Any thread. True once answered or given up: there is nothing left to do for it.
    bool isFinished() const { return finished.load(std::memory_order_acquire); }

    // Worker thread: waits until finished or `giveUp` returns true. True when answered.
    bool waitUnlessGivenUp(const std::function<bool()>& giveUp);

    // Worker thread, after waitUnlessGivenUp returned true.
    juce::String answer() const { return result; }

    // Worker thread: posts `ask` (which gets this request and must finish it, also when it cannot do
    // its work), calls `posted` (when given) and waits. False, with no answer, when nothing could be
    // posted or `giveUp` came first.
    static bool askAndWait(const std::function<void(std::shared_ptr<MessageThreadRequest>)>& ask,
                           const std::function<bool()>& giveUp, juce::String* answer = nullptr,
                           const std::function<void()>& posted = {});

    static constexpr int waitSliceMilliseconds = 20;

private:
    juce::WaitableEvent done{true};
    std::atomic<bool> finished{false};
    juce::String result;
};
