/*
 * Builds the instrument popup menu by sorting entries into folders, each keyed by the folder part
 * that instrument_menu::folderOf finds in its path, with folders kept in the order they first
 * appear. Each entry becomes an item whose id is its index + 1, ticked when its path equals
 * currentPath. When only one folder turns up its menu is returned flat; otherwise each folder
 * becomes a sub-menu named by instrument_menu::subMenuName.
 */
#include "shell/InstrumentMenu.h"

#include "shell/InstrumentMenuFolders.h"

#include <algorithm>

namespace
{
// A folder's path and the items gathered for it so far.
struct Folder
{
    juce::String path;
    juce::PopupMenu menu;
};
} // namespace

juce::PopupMenu makeInstrumentMenu(const std::vector<InstrumentMenuEntry>& entries,
                                   const juce::String& currentPath, const juce::String& separators)
{
    std::vector<Folder> folders;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const auto& path = entries[i].path;
        const auto folderPath = instrument_menu::folderOf(path, separators);
        // A linear search over the folders, so n entries in k folders cost about n * k
        // comparisons; folder paths match exactly, letter case included.
        auto folder = std::find_if(folders.begin(), folders.end(),
                                   [&](const Folder& f) { return f.path == folderPath; });
        if (folder == folders.end())
            folder = folders.insert(folders.end(), Folder{folderPath, {}});
        // Every entry has its own id, so that files whose names differ only in letter case stay
        // selectable.
        folder->menu.addItem(static_cast<int>(i) + 1, entries[i].name, true, path == currentPath);
    }

    // With no entries, folders is empty and the loop below returns an empty menu.
    if (folders.size() == 1)
        return folders.front().menu;
    juce::PopupMenu menu;
    for (auto& folder : folders)
        menu.addSubMenu(instrument_menu::subMenuName(folder.path, separators), folder.menu, true);
    return menu;
}
