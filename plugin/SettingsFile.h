#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The settings file shared by every instance of both plug-in builds. On Linux it is
// ~/.config/Vorna Sampler Player/pluginsettings.xml. Any thread (building the options only).
juce::PropertiesFile::Options settingsFileOptions();

// Settings keys.
juce::String instrumentFoldersKey(const juce::String& vendorName, const juce::String& pluginName);
