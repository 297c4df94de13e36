/*
 * A worker posts a request through askAndWait and waits in slices. finish and giving up race on
 * `finished`, and whichever exchanges it first decides whether an answer counts.
 */
#include "plugin/MessageThreadRequest.h"

void MessageThreadRequest::finish(const juce::String& answerText)
{
    if (finished.exchange(true))
        return;
    result = answerText;
    done.signal();
}

bool MessageThreadRequest::waitUnlessGivenUp(const std::function<bool()>& giveUp)
{
    while (!done.wait(waitSliceMilliseconds))
        if (giveUp() && !finished.exchange(true))
            return false;
    // Answered, possibly in the very moment the worker gave up.
    done.wait(-1);
    return true;
}

bool MessageThreadRequest::askAndWait(const std::function<void(std::shared_ptr<MessageThreadRequest>)>& ask,
                                      const std::function<bool()>& giveUp, juce::String* answer,
                                      const std::function<void()>& posted)
{
    if (giveUp())
        return false;
    auto request = std::make_shared<MessageThreadRequest>();
    if (!juce::MessageManager::callAsync([ask, request] { ask(request); }))
        return false;
    if (posted)
        posted();
    if (!request->waitUnlessGivenUp(giveUp))
        return false;
    if (answer != nullptr)
        *answer = request->answer();
    return true;
}
