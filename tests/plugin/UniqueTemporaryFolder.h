#pragma once

#include <juce_core/juce_core.h>

// A new, empty folder in the temporary directory whose name no other test process can pick at the
// same moment (ctest runs tests in parallel processes).
inline juce::File makeUniqueTemporaryFolder(const juce::String& prefix)
{
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile(prefix + juce::Uuid().toDashedString());
    folder.createDirectory();
    return folder;
}
