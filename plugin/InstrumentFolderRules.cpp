#include "plugin/InstrumentFolderRules.h"

#include "platform/Files.h"
#include "platform/ModulePath.h"

juce::String defaultInstrumentFolderForPluginFile(const std::string& pluginFilePath)
{
    if (pluginFilePath.empty() || pluginFilePath.front() != '/')
        return {};

    const auto lastSlash = pluginFilePath.rfind('/');
    const std::string folder = lastSlash == 0 ? std::string("/") : pluginFilePath.substr(0, lastSlash);
    const std::string fileName = pluginFilePath.substr(lastSlash + 1);
    const auto lastDot = fileName.rfind('.');
    const std::string baseName = lastDot == std::string::npos ? fileName : fileName.substr(0, lastDot);

    const std::string separator = folder.back() == '/' ? "" : "/";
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
    if (!juce::File::isAbsolutePath(storedValue) || !platform::isDirectory(storedValue.toStdString()))
        return {};
    return storedValue;
}
