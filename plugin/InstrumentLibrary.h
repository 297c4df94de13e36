#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

// The instrument list: every instrument file found below the instrument folders, in natural order of
// the full paths without regard to case, each with the name stored in its head. The index of an entry
// is its program number.
//
// Hosts ask for program names and counts on threads of their own while a rescan may replace the list,
// so every read and the replacement take a small lock. Never the audio thread.
class InstrumentLibrary
{
public:
    struct Entry
    {
        juce::File file;
        juce::String name; // empty when the file's head cannot be read
    };

    // Any thread; touches no library. The files below the listed folders (syntax of splitFolderList)
    // whose extension is ".zrk" in any letter case, sub-folders and hidden files included, symbolic links
    // followed without cycles, sorted naturally across all folders, each with the name from its head. Folders
    // that are not absolute existing directories, and the root folder, add nothing.
    static std::vector<Entry> scanFolders(const juce::String& folderList);

    // Any thread but the audio thread.
    void replace(std::vector<Entry> newEntries);
    int size() const;
    // Empty for an index out of range.
    juce::File fileAt(int index) const;
    juce::String nameAt(int index) const;
    // The first entry whose full path equals `path` exactly, or -1.
    int indexOfExactPath(const juce::String& path) const;
    // The entry a load request names: the exact path first, else the first equal without regard to
    // case (files that differ only in letter case stay distinct), else -1.
    int indexForRequest(const juce::String& path) const;
    std::vector<Entry> entries() const;

private:
    mutable std::mutex mutex;
    std::vector<Entry> list;
};
