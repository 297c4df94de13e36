#include "plugin/SettingsFile.h"

juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "pluginsettings";
    options.filenameSuffix = "xml";
#if JUCE_LINUX || JUCE_BSD
    // JUCE would put the folder directly in the home folder; user settings belong in ~/.config.
    options.folderName = ".config/Vorna Sampler Player";
#else
    options.folderName = "Vorna Sampler Player";
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::String instrumentFoldersKey(const juce::String& vendorName, const juce::String& pluginName)
{
    return vendorName + ":" + pluginName + ".instruments";
}
