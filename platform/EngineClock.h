#pragma once

namespace platform
{

// Monotonic milliseconds since an arbitrary start, as a double that does not wrap. Any thread.
double engineTimeMs();

// Tests replace the clock with their own source; nullptr restores the real one. Call only while no
// other thread reads the clock.
using ClockSource = double (*)();
void setEngineClockForTesting(ClockSource source);

} // namespace platform
