#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

// Tells the host that a load changed the program, the parameter information and the latency, at the
// right moment only:
// - not before the host has set the instance up (its first prepareToPlay): until then the wrapper
//   and the host may still be building their side on another thread, and the host reads programs and
//   parameters once it is done anyway;
// - not while a newer load request waits: a host that hands the report back (as a program change)
//   would ask for the older instrument again after the newer one. The report then waits for the end
//   of the newer load, and goes out even when that load fails.
class HostLoadReports
{
public:
    explicit HostLoadReports(juce::AudioProcessor& owner) : processor(owner) {}

    // Message thread: a load ended.
    void loadEnded(bool succeeded, bool newerRequestWaits);
    // The host's set-up thread (prepareToPlay): the instance is set up; a report held back goes out
    // now, on this thread, unless a newer request waits.
    void hostSetUpEnded(bool newerRequestWaits);

private:
    void report();

    juce::AudioProcessor& processor;
    std::mutex mutex;
    bool setUpOver = false;
    bool reportDue = false;
};
