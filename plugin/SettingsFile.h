#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The settings file shared by every instance of both plug-in builds: on Linux
// ~/.config/Vorna Sampler Player/pluginsettings.xml, on Windows the same folder and name in the
// user's roaming application-data folder.

// Any thread (builds the options only).
juce::PropertiesFile::Options settingsFileOptions();

// Any thread. Where the settings file lives: the user's home folder (Linux) or roaming
// application-data folder (Windows), then the options' folder, name and suffix. No file
// (juce::File()) when that folder is unknown.
juce::File settingsFileLocation();

// Message thread. Opens (reads) the settings file; without a home folder, settings are kept in memory
// only. A file that cannot be ours is set aside as
// "pluginsettings.xml.damaged" first and the settings start empty: JUCE's reader would otherwise parse
// it as it stands (entity expansion, unbounded nesting, compressed binary data).
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

// Any thread. True when the text can be handed to JUCE's settings reader: at most
// maxSettingsFileBytes, XML without document type or entity declarations, nested at most
// maxSettingsNesting deep.
bool isReadableSettingsText(const juce::MemoryBlock& content);

constexpr juce::int64 maxSettingsFileBytes = 1 << 20;
constexpr int maxSettingsNesting = 32;

// The key of the instrument folder list.
juce::String instrumentFoldersKey(const juce::String& vendorName, const juce::String& pluginName);

// The key of the folder the editor's "Open Instrument" chooser starts in: the folder of the file last
// chosen there.
constexpr const char* openInstrumentFolderKey = "load instrument";
