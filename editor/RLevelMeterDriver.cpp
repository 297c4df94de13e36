/*
 * Keeps one lazily created driver whose timer calls each registered meter's decayStep. The
 * destructor clears the static pointer, so a later getInstance builds a fresh driver.
 */
#include "editor/RLevelMeterDriver.h"

#include "editor/RLevelMeter.h"

RLevelMeterDriver* RLevelMeterDriver::instance = nullptr;

RLevelMeterDriver& RLevelMeterDriver::getInstance()
{
    if (instance == nullptr)
        instance = new RLevelMeterDriver();
    return *instance;
}

RLevelMeterDriver::~RLevelMeterDriver()
{
    stopTimer();
    {
        const juce::ScopedLock hold(lock);
        meters.clear();
    }
    instance = nullptr;
}

int RLevelMeterDriver::countMeters() const
{
    const juce::ScopedLock hold(lock);
    return meters.size();
}

void RLevelMeterDriver::addMeter(RLevelMeter* meter)
{
    // The first meter starts the timer, and removing the last one stops it.
    if (countMeters() == 0)
        startTimer(tickMilliseconds);
    const juce::ScopedLock hold(lock);
    meters.add(meter);
}

void RLevelMeterDriver::removeMeter(RLevelMeter* meter)
{
    {
        const juce::ScopedLock hold(lock);
        meters.removeAllInstancesOf(meter);
    }
    if (countMeters() == 0)
        stopTimer();
}

void RLevelMeterDriver::tick()
{
    // The count is re-read on each pass and each meter is fetched under the lock, but decayStep
    // runs outside the lock; an index past a shrunken list is skipped.
    for (int i = 0; i < countMeters(); ++i)
    {
        RLevelMeter* meter = nullptr;
        {
            const juce::ScopedLock hold(lock);
            if (i < meters.size())
                meter = meters.getUnchecked(i);
        }
        if (meter != nullptr)
            meter->decayStep();
    }
}
