#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Holds a load at its end, before it stops counting as a load and is finished on the message thread,
// so that tests in a host process can make races happen on purpose. Inert unless the host process's
// environment sets SAMPLER_TEST_HOLD_LOAD_END (tests do; nothing else reads it):
// - "destruction": every load waits there until the processor is being destroyed;
// - "host-set-up": the first load waits until the host has begun building its side of the instance:
//   the VST3 edit controller asks for the current program (the second time the processor is asked)
//   right before it adds its MIDI controller parameters;
// - "next-request": the first load waits until a newer load is requested.
// The first load waits at most five seconds in the last two cases, and never once destruction began.
class LoadTestHooks
{
public:
    // Message thread (the processor's constructor).
    LoadTestHooks();

    // Any thread.
    void currentProgramAsked();
    // Message thread: a load job is about to be queued.
    void loadRequested();
    // Job thread.
    void atLoadEnd(const std::atomic<bool>& shuttingDown);

private:
    enum class Hold
    {
        none,
        untilDestruction,
        untilHostSetUp,
        untilNextRequest
    };

    void count(Hold event, std::atomic<int>& counter, int releasingCount);

    Hold hold = Hold::none;
    bool firstLoadEnded = false;
    std::atomic<int> programQuestions{0};
    std::atomic<int> loadRequests{0};
    juce::WaitableEvent released{true};
};
