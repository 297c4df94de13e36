/*
 * run queues an action tagged with the guard's load count and then tries the structure.
 * runKeptHeld drains the queue and skips actions whose load count has changed.
 */
#include "shell/EngineStructureActions.h"

#include <utility>

void EngineStructureActions::run(std::function<void()> action)
{
    kept.push_back({std::move(action), guard.loadsEnded()});
    retry();
}

void EngineStructureActions::retry()
{
    if (kept.empty() || running)
        return;
    if (const auto structure = guard.tryHold(); structure.owns_lock())
        runKeptHeld();
}

void EngineStructureActions::runKeptHeld()
{
    if (running)
        return;
    running = true;
    // Actions queued while the batch runs land in the emptied vector and run on the next pass of
    // the loop.
    while (!kept.empty())
        for (auto& next : std::exchange(kept, {}))
            if (next.loadsEnded == guard.loadsEnded())
                next.action();
    running = false;
}
