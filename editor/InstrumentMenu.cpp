#include "editor/InstrumentMenu.h"

#include <algorithm>

namespace
{
// The folder part of a full path: up to its last separator, "/" for a file in the root folder, the
// path itself when it has no separator.
juce::String folderOf(const juce::String& path)
{
    const int separator = path.lastIndexOfChar('/');
    if (separator < 0)
        return path;
    return separator == 0 ? juce::String("/") : path.substring(0, separator);
}

// The sub-menu name of a folder: its last component, cut before its last dot.
juce::String subMenuName(const juce::String& folder)
{
    const auto name = folder.substring(folder.lastIndexOfChar('/') + 1);
    const int dot = name.lastIndexOfChar('.');
    return dot >= 0 ? name.substring(0, dot) : name;
}

struct Folder
{
    juce::String path;
    juce::PopupMenu menu;
};
} // namespace

juce::PopupMenu makeInstrumentMenu(const std::vector<InstrumentLibrary::Entry>& entries,
                                   const juce::String& currentPath)
{
    std::vector<Folder> folders;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const auto path = entries[i].file.getFullPathName();
        const auto folderPath = folderOf(path);
        auto folder = std::find_if(folders.begin(), folders.end(),
                                   [&](const Folder& f) { return f.path == folderPath; });
        if (folder == folders.end())
            folder = folders.insert(folders.end(), Folder{folderPath, {}});
        // Every entry has its own id, so that files whose names differ only in letter case stay
        // selectable.
        folder->menu.addItem(static_cast<int>(i) + 1, entries[i].name, true, path == currentPath);
    }

    if (folders.size() == 1)
        return folders.front().menu;
    juce::PopupMenu menu;
    for (auto& folder : folders)
        menu.addSubMenu(subMenuName(folder.path), folder.menu, true);
    return menu;
}
