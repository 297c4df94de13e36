/*
 * Builds the JUCE PropertiesFile options and location for the shared settings file, and opens it
 * through openSettingsFile, which first screens an existing file with a size limit and
 * isReadableSettingsText. A file that fails is renamed to a .damaged sibling, or deleted, so JUCE
 * starts with empty settings. If neither works, or no base folder is known, the PropertiesFile
 * gets no file and doNotSave. settingsFileLocation derives the path from the same options, so
 * folder, name and suffix come from one place.
 */
#include "plugin/SettingsFile.h"

#include "platform/ModulePath.h"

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
    // JUCE saves changes after this delay rather than on each change.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

bool isReadableSettingsText(const juce::MemoryBlock& content)
{
    const auto size = content.getSize();
    // Checked here too: openSettingsFile reads up to one byte past the limit, so a file that grew
    // meanwhile fails at this point.
    if (size > static_cast<size_t>(maxSettingsFileBytes))
        return false;
    const auto* text = static_cast<const unsigned char*>(content.getData());

    size_t start = 0;
    // A UTF-8 byte order mark and leading whitespace are skipped before the '<' test.
    if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
        start = 3;
    while (start < size &&
           (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
        ++start;
    // Content that is empty or only whitespace passes, because start reaches size.
    if (start < size && text[start] != '<')
        return false; // not XML (the binary forms start with a magic number)

    int depth = 0;
    // A bare tag count: '<' followed by a name opens a level, while '</' and '/>' close one, and
    // '<?' and '<!' leave the depth as is. For <a><b/></a> the depth goes 1, 2, 1, 0.
    for (size_t i = start; i + 1 < size; ++i)
    {
        if (text[i] == '<')
        {
            const unsigned char next = text[i + 1];
            if (next == '!')
            {
                // Masking with 0xDF upper-cases an ASCII letter, so <!doctype is caught like
                // <!DOCTYPE, while a comment's '-' does not match.
                const unsigned char kind = i + 2 < size ? static_cast<unsigned char>(text[i + 2] & 0xDF) : 0;
                if (kind == 'D' || kind == 'E')
                    return false; // <!DOCTYPE, <!ENTITY, <!ELEMENT
            }
            else if (next == '/')
            {
                --depth;
            }
            else if (next != '?')
            {
                // With maxSettingsNesting 32, the 33rd nested opening tag fails.
                if (++depth > maxSettingsNesting)
                    return false;
            }
        }
        else if (text[i] == '/' && text[i + 1] == '>')
        {
            --depth;
        }
    }
    return true;
}

juce::File settingsFileLocation()
{
    // The same place JUCE's options name, but from an absolute folder only: a relative $HOME would
    // otherwise resolve against the host's working directory. On Windows JUCE starts from the
    // user's roaming application-data folder.
#if JUCE_WINDOWS
    const auto base = platform::applicationDataFolder();
#else
    const auto base = platform::homeFolder();
#endif
    // An empty base gives juce::File(), which openSettingsFile takes as keeping settings in
    // memory.
    if (base.empty())
        return {};
    const auto options = settingsFileOptions();
    return juce::File(juce::String::fromUTF8(base.c_str()))
        .getChildFile(options.folderName)
        .getChildFile(options.applicationName)
        .withFileExtension(options.filenameSuffix);
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    const auto options = settingsFileOptions();
    const auto file = settingsFileLocation();
    // Without a location, doNotSave keeps JUCE from writing anywhere.
    if (file == juce::File())
    {
        auto withoutFile = options;
        withoutFile.doNotSave = true;
        return std::make_unique<juce::PropertiesFile>(juce::File(), withoutFile);
    }

    if (file.existsAsFile())
    {
        juce::MemoryBlock content;
        // The size is checked before opening, so an oversized file is never read.
        bool readable = file.getSize() <= maxSettingsFileBytes;
        if (readable)
        {
            juce::FileInputStream stream(file);
            readable = stream.openedOk();
            if (readable)
            {
                stream.readIntoMemoryBlock(content, maxSettingsFileBytes + 1);
                readable = isReadableSettingsText(content);
            }
        }
        if (!readable)
        {
            // Any older .damaged copy is deleted first so the move has a free target.
            const auto damaged = file.getSiblingFile(file.getFileName() + ".damaged");
            damaged.deleteFile();
            // If the move fails the file is deleted instead; either way the PropertiesFile below
            // finds no file and starts empty.
            if (!file.moveFileTo(damaged) && !file.deleteFile())
            {
                // It stays where it is: work without a settings file rather than read it.
                auto withoutFile = options;
                withoutFile.doNotSave = true;
                return std::make_unique<juce::PropertiesFile>(juce::File(), withoutFile);
            }
        }
    }
    return std::make_unique<juce::PropertiesFile>(file, options);
}

juce::String instrumentFoldersKey(const juce::String& vendorName, const juce::String& pluginName)
{
    // For vendor "a" and plug-in "b" the key is "a:b.instruments".
    return vendorName + ":" + pluginName + ".instruments";
}
