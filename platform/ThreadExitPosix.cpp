#include "ThreadExit.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace platform
{

ThreadExitWatch::~ThreadExitWatch() = default;

void ThreadExitWatch::watchCallingThread()
{
    thread = static_cast<std::uintptr_t>(::gettid());
}

void ThreadExitWatch::waitForExit()
{
    if (thread == 0)
        return;
    // A detached thread leaves nothing to join: ask the kernel whether the id still names a thread of
    // this process (signal 0 checks without sending), until the thread has been released. Its exit is
    // a few steps away by then, and an id is handed out again only after the whole range has been used.
    const auto id = static_cast<pid_t>(thread);
    while (::tgkill(::getpid(), id, 0) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace platform
