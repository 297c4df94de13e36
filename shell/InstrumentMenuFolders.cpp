/*
 * Splits paths at the last of the separator characters, giving folder parts and sub-menu names.
 */
#include "shell/InstrumentMenuFolders.h"

namespace instrument_menu
{

juce::String folderOf(const juce::String& path, const juce::String& separators)
{
    const int separator = path.lastIndexOfAnyOf(separators);
    if (separator < 0)
        return path;
    // jmax(1, separator) keeps a leading separator, so "/a.zrk" gives "/" rather than an empty
    // string.
    return path.substring(0, juce::jmax(1, separator));
}

juce::String subMenuName(const juce::String& folder, const juce::String& separators)
{
    // With no separator the index is -1, so the whole folder string is used.
    const auto name = folder.substring(folder.lastIndexOfAnyOf(separators) + 1);
    const int dot = name.lastIndexOfChar('.');
    return dot >= 0 ? name.substring(0, dot) : name;
}

} // namespace instrument_menu
