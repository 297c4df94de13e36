/*
 * Locates a missing sample by name. The recorded path is cut to its file name, then folders are
 * walked recursively, the recorded path's own folder first, then the remembered list, with the
 * home folder standing in for an empty list. The same list syntax decides where the folder chooser
 * opens and how a picked folder is stored, quoting a path that holds ';' so that splitFolderList
 * keeps it whole.
 */
#include "plugin/MissingSampleSearch.h"

#include "plugin/NaturalOrder.h"

juce::String missingSampleFileName(const juce::String& recordedPath)
{
    // Both separators are looked for, so "C:\s\kick.wav" and "/s/kick.wav" both give "kick.wav".
    // With neither present, -1 + 1 gives 0 and the whole path is returned.
    const int lastSeparator =
        juce::jmax(recordedPath.lastIndexOfChar('/'), recordedPath.lastIndexOfChar('\\'));
    return recordedPath.substring(lastSeparator + 1);
}

juce::Array<juce::File> searchableFolders(const juce::String& folderList)
{
    juce::Array<juce::File> folders;
    for (const auto& path : splitFolderList(folderList))
    {
        if (!juce::File::isAbsolutePath(path))
            continue;
        const juce::File folder(path);
        if (folder.isDirectory() && !folder.isRoot())
            folders.add(folder);
    }
    return folders;
}

namespace
{
juce::String findBelow(const juce::File& folder, const juce::String& fileName)
{
    // The first match in iteration order wins and nothing is sorted, so which of two same-named
    // files is found follows the directory iterator.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::noCycles))
        if (entry.getFile().getFileName().equalsIgnoreCase(fileName))
            return entry.getFile().getFullPathName();
    return {};
}
} // namespace

juce::String findFileInFolders(const juce::String& folderList, const juce::String& fileName)
{
    if (fileName.isEmpty())
        return {};
    for (const auto& folder : searchableFolders(folderList))
    {
        auto found = findBelow(folder, fileName);
        if (found.isNotEmpty())
            return found;
    }
    return {};
}

juce::String missingSampleFolders(const juce::String& remembered)
{
    // A list made only of blanks or semicolons counts as none, since splitFolderList drops empty
    // tokens.
    if (splitFolderList(remembered).isEmpty())
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
    return remembered;
}

juce::String searchForMissingSample(const juce::String& recordedPath, const juce::String& remembered)
{
    const auto name = missingSampleFileName(recordedPath);
    if (name.isEmpty())
        return {};
    if (juce::File::isAbsolutePath(recordedPath))
    {
        // Quoted, so that a ';' in the folder's path does not split it.
        const auto ownFolder = juce::File(recordedPath).getParentDirectory().getFullPathName();
        auto found = findFileInFolders(ownFolder.quoted(), name);
        if (found.isNotEmpty())
            return found;
    }
    return findFileInFolders(missingSampleFolders(remembered), name);
}

juce::File sampleFolderChooserStart(const juce::String& remembered)
{
    for (const auto& path : splitFolderList(remembered))
        if (juce::File::isAbsolutePath(path) && juce::File(path).isDirectory())
            return juce::File(path);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

juce::String rememberedFolderValue(const juce::File& pickedFolder)
{
    const auto& path = pickedFolder.getFullPathName();
    return path.containsChar(';') ? path.quoted() : path;
}
