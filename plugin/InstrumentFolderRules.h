#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Where the processor looks for instruments before anything else is known. Any thread.

// The default instrument folder of a plug-in file: the folder "<base name>.instruments" next to it,
// where the base name is the file name up to its last dot ("D/X.vst3" and "D/X.so" both give
// "D/X.instruments"; on Windows "D\X.vst3" and "D\X.dll" give "D\X.instruments"). Empty for an empty
// or relative path: there is then no default folder.
juce::String defaultInstrumentFolderForPluginFile(const std::string& pluginFilePath);

// The same for a loaded module: a VST3 module inside its bundle stands for the bundle.
juce::String defaultInstrumentFolderForModule(const std::string& modulePath);

// The folder list stored in the settings file is used only when, taken whole as one path, it names an
// existing directory by an absolute path. Returns that folder, or empty when the stored value must be
// ignored (absent, empty, relative, missing, not a directory, or a list of several folders).
juce::String usableStoredInstrumentFolder(const juce::String& storedValue);
