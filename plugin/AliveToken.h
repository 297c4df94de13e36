#pragma once

#include <memory>
#include <mutex>

// Shared by an owner and the calls it posts to the message thread, so that a call that runs after
// the owner has gone does nothing. The owner revokes it first thing in its destructor.
template <typename Owner> class AliveToken
{
public:
    explicit AliveToken(Owner& o) : owner(&o) {}

    // Any thread. Runs `use` with the owner while holding the token, so that the owner cannot be
    // revoked meanwhile; false (and `use` not run) once revoked. `use` may post or run further calls through
    // the same token on this thread.
    template <typename Use> bool withOwner(Use&& use)
    {
        const std::lock_guard<std::recursive_mutex> lock(mutex);
        if (owner == nullptr)
            return false;
        use(*owner);
        return true;
    }

    // Any thread. Waits for a call that is using the owner, then makes every later call a no-op.
    void revoke()
    {
        const std::lock_guard<std::recursive_mutex> lock(mutex);
        owner = nullptr;
    }

private:
    std::recursive_mutex mutex;
    Owner* owner;
};
