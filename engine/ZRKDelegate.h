#pragma once

#include <string>

// The engine's only way back to its owner. The engine holds a plain, non-owning pointer and calls an
// operation only when the pointer is set. The slot order is fixed; slots 1 and 5 are never called.
class ZRKDelegate
{
public:
    // Job thread (during a load), once per zone: progress 0..1; returning false cancels the load.
    virtual bool loadProgress(float progress, const std::string& groupName, const std::string& sampleName) = 0;

    virtual bool isReady() { return true; }

    // Any thread that changed the active groups (job, message or audio thread).
    virtual void activeGroupsChanged() = 0;

    // Job thread (during a load): a sample could not be opened. `answer` holds 512 zeroed bytes; the
    // delegate writes a zero-terminated replacement path into it, or leaves it empty.
    virtual void locateMissingSample(const std::string& recordedPath, char* answer) = 0;

    // Any thread that called MInstrument::updateParams.
    virtual void parametersChanged() = 0;

    virtual void reserved() {}

protected:
    ~ZRKDelegate() = default;
};

// Size of the answer buffer handed to ZRKDelegate::locateMissingSample.
constexpr int missingSampleAnswerSize = 512;
