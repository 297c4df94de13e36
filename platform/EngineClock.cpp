/*
 * Serves engine time through a swappable function pointer that defaults to the steady clock. Loads
 * and stores are relaxed, so a swap orders no other memory and any thread may read it.
 */
#include "EngineClock.h"

#include <atomic>
#include <chrono>

namespace platform
{
namespace
{
double steadyMilliseconds()
{
    using namespace std::chrono;
    // Milliseconds since the steady clock's epoch, kept fractional.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<ClockSource> clockSource{&steadyMilliseconds};
} // namespace

double engineTimeMs()
{
    return clockSource.load(std::memory_order_relaxed)();
}

void setEngineClockForTesting(ClockSource source)
{
    clockSource.store(source != nullptr ? source : &steadyMilliseconds, std::memory_order_relaxed);
}

} // namespace platform
