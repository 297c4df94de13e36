#pragma once

#include <cstdint>

namespace platform
{

// Lets another thread wait until a thread has left the operating system: its own code returned and
// its exit work done (the runtime's thread-local destructors, and on Windows the modules' thread-exit
// notifications under the loader lock). A framework may count a thread as finished before that (JUCE
// marks its threads finished as their code returns, closes its handle on Windows and detaches them on
// Linux), which leaves nothing else to wait on.
class ThreadExitWatch
{
public:
    // Any thread. Watches no thread yet.
    ThreadExitWatch() = default;
    ~ThreadExitWatch();
    ThreadExitWatch(const ThreadExitWatch&) = delete;
    ThreadExitWatch& operator=(const ThreadExitWatch&) = delete;

    // On the thread to watch, while it runs.
    void watchCallingThread();

    // Any thread but the watched one: returns once the watched thread has ended; at once when no
    // thread is watched (or the system gave no way to watch it).
    void waitForExit();

private:
    std::uintptr_t thread = 0; // Windows: a handle of the thread; Linux: its kernel thread id
};

} // namespace platform
