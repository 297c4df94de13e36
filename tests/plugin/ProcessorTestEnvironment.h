#pragma once

#include "tests/plugin/UniqueTemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Points HOME at a fresh temporary folder while it lives, so that the processor's settings file lands
// there and never in the real home folder.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome() : folder(makeUniqueTemporaryFolder("sampler-home-"))
    {
        folder.createDirectory();
        if (const char* home = std::getenv("HOME"))
            previous = home;
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        ::setenv("HOME", previous.c_str(), 1);
        folder.deleteRecursively();
    }

    ScopedTemporaryHome(const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator=(const ScopedTemporaryHome&) = delete;

    const juce::File& path() const { return folder; }
    juce::File settingsFile() const
    {
        return folder.getChildFile(".config/Vorna Sampler Player/pluginsettings.xml");
    }

private:
    juce::File folder;
    std::string previous;
};
