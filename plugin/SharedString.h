#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// A string that one thread replaces while others read it: every read gets a whole copy of one value.
// Any thread but the audio thread.
class SharedString
{
public:
    SharedString() = default;
    SharedString(const SharedString&) = delete;
    SharedString& operator=(const SharedString&) = delete;

    juce::String get() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return value;
    }
    void set(const juce::String& newValue)
    {
        juce::String old;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            old = value;
            value = newValue;
        }
    }
    operator juce::String() const { return get(); }
    SharedString& operator=(const juce::String& newValue)
    {
        set(newValue);
        return *this;
    }

private:
    mutable std::mutex mutex;
    juce::String value;
};
