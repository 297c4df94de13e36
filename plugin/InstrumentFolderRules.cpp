/*
 * Derives a default folder from the plug-in file's path by string work alone, and accepts a stored
 * folder only after checking it on disk.
 */
#include "plugin/InstrumentFolderRules.h"

#include "platform/Files.h"
#include "platform/ModulePath.h"
#include "platform/Paths.h"

juce::String defaultInstrumentFolderForPluginFile(const std::string& pluginFilePath)
{
    if (!platform::isAbsolutePath(pluginFilePath))
        return {};

    const auto lastSeparator = platform::lastPathSeparator(pluginFilePath);
    // A separator at index 0 keeps the root: "/X.vst3" gives folder "/".
    const std::string folder = pluginFilePath.substr(0, lastSeparator == 0 ? 1 : lastSeparator);
    // The last dot is sought in the file name only, so dots in folder names do not count.
    const std::string fileName = pluginFilePath.substr(lastSeparator + 1);
    const auto lastDot = fileName.rfind('.');
    const std::string baseName = lastDot == std::string::npos ? fileName : fileName.substr(0, lastDot);

    // Avoids a doubled separator when the folder is the root: "/" plus "X" gives "/X.instruments".
    const std::string separator =
        platform::isPathSeparator(folder.back()) ? "" : std::string(1, platform::preferredSeparator);
    return juce::String::fromUTF8((folder + separator + baseName + ".instruments").c_str());
}

juce::String defaultInstrumentFolderForModule(const std::string& modulePath)
{
    if (modulePath.empty())
        return {};
    return defaultInstrumentFolderForPluginFile(platform::pluginFileForModule(modulePath));
}

juce::String usableStoredInstrumentFolder(const juce::String& storedValue)
{
    const auto path = storedValue.toStdString();
    // A relative path or one that is not an existing directory is ignored.
    if (!platform::isAbsolutePath(path) || !platform::isDirectory(path))
        return {};
    return storedValue;
}
