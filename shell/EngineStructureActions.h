#pragma once

#include "plugin/EngineStructureGuard.h"

#include <cstdint>
#include <functional>
#include <vector>

// The user's actions on the engine's groups and voices, each carried out with the engine structure
// held, in the order they came. While a brief holder has the structure (a state save or restore,
// prepare, a reset, a group parameter), an action is kept and carried out once it has let go, when the
// owner tries again; the message thread never waits for the structure. An action kept while a load
// replaced the groups and voices is dropped, as what it was meant for is gone: the player built after
// the load shows the loaded values. Message thread.
class EngineStructureActions
{
public:
    explicit EngineStructureActions(EngineStructureGuard& structureGuard) : guard(structureGuard) {}

    // Carries out `action` now when the structure is free, after the actions kept before it; else keeps it.
    void run(std::function<void()> action);
    // Carries out the kept actions when the structure is free.
    void retry();
    // The same, with the structure already held by the caller.
    void runKeptHeld();
    bool hasKept() const { return !kept.empty(); }

private:
    struct Kept
    {
        std::function<void()> action;
        std::uint64_t loadsEnded;
    };

    EngineStructureGuard& guard;
    std::vector<Kept> kept;
    // True while kept actions run: an action that asks for another leaves it to this run.
    bool running = false;
};
