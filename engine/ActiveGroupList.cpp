/*
 * Implements the list's spin lock on one atomic flag, and list operations that search a vector
 * linearly and keep within the capacity set by reserve.
 */
#include "engine/ActiveGroupList.h"

#include <algorithm>
#include <thread>

void ActiveGroupList::lock() noexcept
{
    // Acquire pairs with unlock's release; while the lock is busy, waiters only read the flag and
    // yield, so they do not keep writing it.
    while (locked.exchange(true, std::memory_order_acquire))
        while (locked.load(std::memory_order_relaxed))
            std::this_thread::yield();
}

bool ActiveGroupList::try_lock() noexcept
{
    return !locked.load(std::memory_order_relaxed) && !locked.exchange(true, std::memory_order_acquire);
}

void ActiveGroupList::unlock() noexcept
{
    locked.store(false, std::memory_order_release);
}

void ActiveGroupList::reserve(std::size_t capacity)
{
    groups.reserve(capacity);
}

bool ActiveGroupList::contains(const MGroup* group) const
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool ActiveGroupList::append(MGroup* group)
{
    // A full list refuses the group rather than let push_back reallocate, so append never
    // allocates.
    if (contains(group) || groups.size() == groups.capacity())
        return false;
    groups.push_back(group);
    return true;
}

bool ActiveGroupList::remove(const MGroup* group)
{
    const auto it = std::find(groups.begin(), groups.end(), group);
    if (it == groups.end())
        return false;
    groups.erase(it);
    return true;
}
