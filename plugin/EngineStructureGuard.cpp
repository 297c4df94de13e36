#include "plugin/EngineStructureGuard.h"

#include "plugin/CTQRGroupParameter.h"

#include <thread>

EngineStructureGuard::Hold::Hold(Hold&& other) noexcept : guard(other.guard), forLoad(other.forLoad)
{
    other.guard = nullptr;
}

EngineStructureGuard::Hold::~Hold()
{
    if (guard != nullptr)
        guard->release(forLoad);
}

EngineStructureGuard::Hold EngineStructureGuard::tryHold()
{
    if (!mutex.try_lock())
        return {};
    return Hold(*this, false);
}

EngineStructureGuard::Hold EngineStructureGuard::holdUnlessLoadHolds()
{
    for (;;)
    {
        if (auto held = tryHold(); held.owns_lock())
            return held;
        if (isHeldByLoad())
            return {};
        std::this_thread::yield();
    }
}

EngineStructureGuard::Hold EngineStructureGuard::hold()
{
    mutex.lock();
    return Hold(*this, false);
}

EngineStructureGuard::Hold EngineStructureGuard::holdForLoad()
{
    mutex.lock();
    loadHolds.store(true, std::memory_order_release);
    return Hold(*this, true);
}

void EngineStructureGuard::release(bool forLoad)
{
    if (forLoad)
    {
        // Changes that slipped in while the load replaced the groups were meant for groups now gone.
        forEachPending(false);
        endedLoads.fetch_add(1, std::memory_order_release);
        loadHolds.store(false, std::memory_order_release);
    }
    mutex.unlock();
    applyPendingChanges();
}

void EngineStructureGuard::addGroupParameter(CTQRGroupParameter& parameter)
{
    groupParameters.push_back(&parameter);
}

void EngineStructureGuard::changeGroupParameter(CTQRGroupParameter& parameter)
{
    if (isHeldByLoad())
        return;
    parameter.markChangePending();
    anyPending.store(true);
    applyPendingChanges();
}

void EngineStructureGuard::applyPendingChanges()
{
    // A change marked (sequentially consistent) before its own attempt found the guard taken is seen
    // here by the holder, which tests the mark only after letting go: no change falls in between.
    while (anyPending.load())
    {
        if (!mutex.try_lock())
            return;
        anyPending.store(false);
        forEachPending(true);
        mutex.unlock();
    }
}

void EngineStructureGuard::forEachPending(bool apply)
{
    for (auto* parameter : groupParameters)
        if (parameter->takePendingChange() && apply)
            parameter->writeToGroup();
}
