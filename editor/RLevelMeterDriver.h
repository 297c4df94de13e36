#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RLevelMeter;

// The one clock that lowers every level meter of the plug-in file by 1 dB each 50 ms. Its timer runs
// exactly while at least one meter exists. Message thread; the framework deletes it at shutdown.
class RLevelMeterDriver : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    static constexpr int tickMilliseconds = 50;

    static RLevelMeterDriver& getInstance();

    void addMeter(RLevelMeter* meter);
    void removeMeter(RLevelMeter* meter);
    bool isRunning() const { return isTimerRunning(); }
    // One tick: every registered meter takes one decay step (also what the timer does).
    void tick();

private:
    RLevelMeterDriver() = default;
    ~RLevelMeterDriver() override;
    void timerCallback() override { tick(); }
    int countMeters() const;

    juce::CriticalSection lock;
    juce::Array<RLevelMeter*> meters;

    static RLevelMeterDriver* instance;
};
