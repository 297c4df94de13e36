#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

class MGroup;

// The engine's active groups in activation order, shared by the audio thread (group switching), the
// message thread (editor) and the job thread (load, state restore).
//
// A fixed-capacity list behind a small spin lock. Holders never allocate, block or call out while
// holding it, so it is held for a few pointer moves only. Threads other than the audio thread lock
// it (waiting); the audio thread only try-locks it and defers its change when the lock is busy.
// Satisfies Lockable, so std::lock_guard / std::unique_lock (with std::try_to_lock) work.
class ActiveGroupList
{
public:
    // Any thread but the audio thread.
    void lock() noexcept;
    // Any thread, the audio thread included.
    bool try_lock() noexcept;
    void unlock() noexcept;

    // The operations below require the lock.

    // Never the audio thread (it may allocate): room for `capacity` groups, so appending up to
    // that many never allocates.
    void reserve(std::size_t capacity);
    bool contains(const MGroup* group) const;
    // Appends a group that is not in the list yet; false when it is already there or the list is full.
    bool append(MGroup* group);
    // Removes the group keeping the others' order; false when it was not there.
    bool remove(const MGroup* group);
    void clear() { groups.clear(); }
    int size() const { return static_cast<int>(groups.size()); }
    MGroup* operator[](int index) const { return groups[static_cast<std::size_t>(index)]; }
    auto begin() const { return groups.begin(); }
    auto end() const { return groups.end(); }

private:
    std::atomic<bool> locked{false};
    std::vector<MGroup*> groups;
};
