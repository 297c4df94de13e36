#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
// JUCE's message loop step (its native messaging code): runs pending messages (on Windows those of
// every window of the thread, the host's and the plug-in's too), false when none.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Runs the message loop on this (the message) thread until `done` holds; false after `timeoutMs`.
// Each turn runs every pending message, then `idle` (a hosted editor's share of the thread).
inline bool runMessageLoopUntil(const std::function<bool()>& done, double timeoutMs,
                                const std::function<void()>& idle = {})
{
    const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (idle)
            idle();
        if (done())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep(1);
    }
}

// Runs the message loop on this thread for `milliseconds`.
inline void runMessageLoopFor(double milliseconds, const std::function<void()>& idle = {})
{
    runMessageLoopUntil([] { return false; }, milliseconds, idle);
}
