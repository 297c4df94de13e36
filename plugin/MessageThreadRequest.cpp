#include "plugin/MessageThreadRequest.h"

void MessageThreadRequest::finish(const juce::String& answerText)
{
    if (finished.exchange(true))
        return;
    result = answerText;
    done.signal();
}

bool MessageThreadRequest::waitUnlessStopping(const std::atomic<bool>& stopping)
{
    while (!done.wait(waitSliceMilliseconds))
        if (stopping.load(std::memory_order_acquire))
            return false;
    return true;
}

bool MessageThreadRequest::askAndWait(const std::function<void(std::shared_ptr<MessageThreadRequest>)>& ask,
                                      const std::atomic<bool>& stopping, juce::String* answer)
{
    if (stopping.load(std::memory_order_acquire))
        return false;
    auto request = std::make_shared<MessageThreadRequest>();
    if (!juce::MessageManager::callAsync([ask, request] { ask(request); }))
        return false;
    if (!request->waitUnlessStopping(stopping))
        return false;
    if (answer != nullptr)
        *answer = request->answer();
    return true;
}
