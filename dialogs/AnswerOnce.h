#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

// A window's answer to its owner: given once, and delivered afterwards from the message loop, so that
// the owner may delete the window as it takes the answer. Deleting it drops an answer not yet
// delivered. Message thread.
class AnswerOnce : private juce::AsyncUpdater
{
public:
    explicit AnswerOnce(std::function<void()> deliver) : delivery(std::move(deliver)) {}
    ~AnswerOnce() override { cancelPendingUpdate(); }

    // True the first time: the answer is then on its way; later calls change nothing.
    bool give()
    {
        if (given)
            return false;
        given = true;
        triggerAsyncUpdate();
        return true;
    }

private:
    void handleAsyncUpdate() override
    {
        // Moved out first: delivering may delete this.
        if (auto deliver = std::move(delivery))
            deliver();
    }

    std::function<void()> delivery;
    bool given = false;
};
