#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// A question that a worker thread hands to the message thread without ever blocking on it for good:
// the worker posts the question, then waits for the answer in short slices and gives up when asked
// to stop (the owner is being destroyed, possibly by the message thread itself).
class MessageThreadRequest
{
public:
    // Message thread (or whoever answers): stores the answer and wakes the worker. Later calls are
    // ignored.
    void finish(const juce::String& result = {});

    // Worker thread: waits until finished or `stopping` is true. True when finished.
    bool waitUnlessStopping(const std::atomic<bool>& stopping);

    // Worker thread, after waitUnlessStopping returned true.
    juce::String answer() const { return result; }

    // Worker thread: posts `ask` (which gets this request and must finish it, also when it cannot do
    // its work) and waits. False, with no answer, when nothing could be posted or `stopping` came
    // first.
    static bool askAndWait(const std::function<void(std::shared_ptr<MessageThreadRequest>)>& ask,
                           const std::atomic<bool>& stopping, juce::String* answer = nullptr);

    static constexpr int waitSliceMilliseconds = 20;

private:
    juce::WaitableEvent done{true};
    std::atomic<bool> finished{false};
    juce::String result;
};
