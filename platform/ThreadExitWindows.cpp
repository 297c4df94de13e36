#include "ThreadExit.h"

#include <windows.h>

namespace platform
{
namespace
{
// Closes the watch's handle of the thread, if any.
void closeHandleOf(std::uintptr_t& thread)
{
    if (thread != 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(thread));
    thread = 0;
}
} // namespace

ThreadExitWatch::~ThreadExitWatch()
{
    closeHandleOf(thread);
}

void ThreadExitWatch::watchCallingThread()
{
    closeHandleOf(thread);
    // A handle of our own, open until we close it, whatever the thread's creator does with its own.
    HANDLE handle = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &handle,
                          SYNCHRONIZE, FALSE, 0))
        thread = reinterpret_cast<std::uintptr_t>(handle);
}

void ThreadExitWatch::waitForExit()
{
    if (thread != 0)
        ::WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
}

} // namespace platform
