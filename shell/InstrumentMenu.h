#pragma once

#include "platform/Paths.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// One instrument file of the instrument list, as the menu shows it.
struct InstrumentMenuEntry
{
    juce::String path; // full path
    juce::String name; // display name
};

// The instrument menu over the instrument list: one enabled item per instrument file, whose id is its
// list index + 1 and whose text is its display name, ticked when its path is the current instrument's
// (exact comparison). Files of one folder make a flat menu. Files of several folders make one sub-menu
// per folder, in the order the folders first appear in the list, named after the folder's last path
// component without its extension ("Strings.instruments" gives "Strings"). Folders are found at the
// characters of `separators` (see InstrumentMenuFolders.h). Message thread.
juce::PopupMenu makeInstrumentMenu(const std::vector<InstrumentMenuEntry>& entries,
                                   const juce::String& currentPath,
                                   const juce::String& separators = platform::pathSeparators);
