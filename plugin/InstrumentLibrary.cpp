/*
 * Builds the instrument list without holding the lock in scanFolders, then publishes it whole with
 * replace, and every reader takes the same mutex, so a reader sees either the old list or the new
 * one and never a mix. Lookups by path try the exact spelling before a case-blind match, so two
 * files that differ only in letter case keep separate program numbers.
 */
#include "plugin/InstrumentLibrary.h"

#include "engine/MInstrument.h"
#include "plugin/NaturalOrder.h"

#include <string>

std::vector<InstrumentLibrary::Entry> InstrumentLibrary::scanFolders(const juce::String& folderList)
{
    juce::Array<juce::File> files;
    for (const auto& folderPath : splitFolderList(folderList))
    {
        if (!juce::File::isAbsolutePath(folderPath))
            continue;
        const juce::File folder(folderPath);
        if (!folder.isDirectory() || folder.isRoot())
            continue;
        // Libraries made where file names ignore case may spell the extension in any case.
        for (const auto& file :
             folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles))
            if (file.hasFileExtension(".zrk"))
                files.add(file);
    }
    // Zero or one file is already in order.
    if (files.size() >= 2)
        sortNaturally(files);

    std::vector<Entry> found;
    found.reserve(static_cast<std::size_t>(files.size()));
    for (const auto& file : files)
    {
        std::string name;
        // `name` starts empty, and textFromFileBytes turns whatever bytes the header read leaves
        // in it into text, falling back to one Latin-1 character per byte when they are not valid
        // UTF-8.
        MInstrument::readInstrumentHeader(file.getFullPathName().toStdString(), name, false);
        found.push_back({file, textFromFileBytes(name)});
    }
    return found;
}

void InstrumentLibrary::replace(std::vector<Entry> newEntries)
{
    std::vector<Entry> old;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The old entries move into `old` under the lock and are destroyed only when it leaves
        // scope after the lock is released, so freeing a large list never holds up readers.
        old.swap(list);
        list = std::move(newEntries);
    }
}

int InstrumentLibrary::size() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(list.size());
}

juce::File InstrumentLibrary::fileAt(int index) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return {};
    return list[static_cast<std::size_t>(index)].file;
}

juce::String InstrumentLibrary::nameAt(int index) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return {};
    return list[static_cast<std::size_t>(index)].name;
}

int InstrumentLibrary::indexOfExactPath(const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].file.getFullPathName() == path)
            return static_cast<int>(i);
    return -1;
}

int InstrumentLibrary::indexForRequest(const juce::String& path) const
{
    // The two passes lock separately because indexOfExactPath takes the mutex itself and
    // std::mutex is not recursive. With entries /a/X.zrk and /a/x.zrk, a request for /a/x.zrk
    // finds its own entry here rather than the first case-blind match.
    const int exact = indexOfExactPath(path);
    if (exact >= 0)
        return exact;
    const std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].file.getFullPathName().equalsIgnoreCase(path))
            return static_cast<int>(i);
    return -1;
}

std::vector<InstrumentLibrary::Entry> InstrumentLibrary::entries() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return list;
}
