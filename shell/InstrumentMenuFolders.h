#pragma once

#include "platform/Paths.h"

#include <juce_core/juce_core.h>

// How the instrument menu files instruments by folder. Folders in a path are separated by any
// character of `separators`: the platform's by default ('/' on Linux; '\\' and '/' on Windows). Any
// thread.
namespace instrument_menu
{

// The folder part of a full path: up to its last separator; the separator alone for a file in the root
// folder; the path itself when it has no separator.
juce::String folderOf(const juce::String& path, const juce::String& separators = platform::pathSeparators);

// The sub-menu name of a folder: its last component, cut before its last dot ("Strings.instruments"
// gives "Strings").
juce::String subMenuName(const juce::String& folder,
                         const juce::String& separators = platform::pathSeparators);

} // namespace instrument_menu
