/*
 * Reads the test switch once at construction. Host events are counted per mode, and the count that
 * reaches its releasing value signals the event that atLoadEnd polls.
 */
#include "plugin/LoadTestHooks.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
constexpr int programQuestionsBeforeTheControllersParameters = 2;
constexpr int requestsUpToTheNewerOne = 2;
constexpr double firstLoadHoldMilliseconds = 5000.0;
constexpr int pollMilliseconds = 5;
} // namespace

LoadTestHooks::LoadTestHooks()
{
    const char* value = std::getenv("SAMPLER_TEST_HOLD_LOAD_END");
    if (value == nullptr)
        return;
    if (std::strcmp(value, "destruction") == 0)
        hold = Hold::untilDestruction;
    else if (std::strcmp(value, "host-set-up") == 0)
        hold = Hold::untilHostSetUp;
    else if (std::strcmp(value, "next-request") == 0)
        hold = Hold::untilNextRequest;
}

void LoadTestHooks::currentProgramAsked()
{
    count(Hold::untilHostSetUp, programQuestions, programQuestionsBeforeTheControllersParameters);
}

void LoadTestHooks::loadRequested()
{
    count(Hold::untilNextRequest, loadRequests, requestsUpToTheNewerOne);
}

void LoadTestHooks::count(Hold event, std::atomic<int>& counter, int releasingCount)
{
    // Only the exact releasing count signals. The event is manual-reset, so once it is signalled
    // every later wait returns at once and further events change nothing.
    if (hold == event && ++counter == releasingCount)
        released.signal();
}

void LoadTestHooks::atLoadEnd(const std::atomic<bool>& shuttingDown)
{
    // std::exchange marks the first load as ended, so in the two one-shot modes only the first
    // load ever holds; in the destruction mode every load holds.
    if (hold == Hold::none || (hold != Hold::untilDestruction && std::exchange(firstLoadEnded, true)))
        return;
    const double end = juce::Time::getMillisecondCounterHiRes() + firstLoadHoldMilliseconds;
    // Polls in 5 ms slices so that the start of destruction ends the hold even when the event
    // never fires; outside the destruction mode the hold also ends after 5000 ms.
    while (!shuttingDown.load() && !released.wait(pollMilliseconds))
        if (hold != Hold::untilDestruction && juce::Time::getMillisecondCounterHiRes() > end)
            return;
}
