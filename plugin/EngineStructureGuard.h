#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CTQRGroupParameter;

// Keeps the threads that walk the engine's groups, zones and voices apart. A load holds the guard for
// the whole of its engine work while it replaces them; everyone else (state saves and restores,
// prepare, reset, group parameters, editor handlers) holds it briefly and never waits on another
// thread while it does, and a thread that must not wait only tries it.
//
// A group parameter change is skipped only while a load replaces the groups. When any other holder
// has the guard, the change is left pending and that holder carries it out as it lets go, so host
// automation is never lost and the changing thread (often the audio thread) never waits.
class EngineStructureGuard
{
public:
    // Owns the guard while it lives (when it got it); letting go carries out pending group changes.
    class Hold
    {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&&) = delete;
        ~Hold();

        bool owns_lock() const { return guard != nullptr; }

    private:
        friend class EngineStructureGuard;
        Hold(EngineStructureGuard& owner, bool load) : guard(&owner), forLoad(load) {}

        EngineStructureGuard* guard = nullptr;
        bool forLoad = false;
    };

    // Any thread: the guard when it is free at once, else a hold that owns nothing.
    Hold tryHold();
    // Any thread but the audio thread: waits for brief holders; owns nothing when a load holds it.
    Hold holdUnlessLoadHolds();
    // Job thread: waits for the guard (other holders are brief).
    Hold hold();
    // Job thread: as hold(), for a load that replaces the groups. Group changes made while it holds the
    // guard are skipped.
    Hold holdForLoad();
    // Any thread. True while a load holds the guard.
    bool isHeldByLoad() const { return loadHolds.load(std::memory_order_acquire); }
    // Any thread. How many loads have let go of the guard; read with the guard held it does not change
    // meanwhile. Work kept for the groups of one count is meant for groups a later load replaced.
    std::uint64_t loadsEnded() const { return endedLoads.load(std::memory_order_acquire); }

    // Message thread, while the processor builds its parameters.
    void addGroupParameter(CTQRGroupParameter& parameter);
    // Any thread the host sets parameters on, the audio thread included: carries the parameter's
    // value into its group now, or leaves it pending for the holder, or skips it during a load. Never
    // waits, allocates nothing.
    void changeGroupParameter(CTQRGroupParameter& parameter);

private:
    void release(bool forLoad);
    // Carries out pending changes whenever the guard is free; a holder that has it will do so instead.
    void applyPendingChanges();
    void forEachPending(bool apply);

    std::mutex mutex;
    std::atomic<bool> loadHolds{false};
    std::atomic<bool> anyPending{false};
    std::atomic<std::uint64_t> endedLoads{0};
    std::vector<CTQRGroupParameter*> groupParameters;
};
