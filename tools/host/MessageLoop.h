#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
// JUCE's message loop step (its native messaging code): runs pending messages, false when none.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Runs the message loop on this (the message) thread until `done` holds; false after `timeoutMs`.
inline bool runMessageLoopUntil(const std::function<bool()>& done, double timeoutMs)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

// Runs the message loop on this thread for `milliseconds`.
inline void runMessageLoopFor(double milliseconds)
{
    runMessageLoopUntil([] { return false; }, milliseconds);
}
