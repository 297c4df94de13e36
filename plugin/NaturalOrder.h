#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Folder lists and the order of the instrument list. Any thread.

// The folders of a list such as `/a; "/My Folder" ;;/b`: tokens at ';' with '"' as the quote
// character, each trimmed, empty and blank tokens dropped, one pair of enclosing quotes removed.
juce::StringArray splitFolderList(const juce::String& folderList);

// True when `a` comes before `b` in natural order without regard to case: runs of digits compare by
// their numeric value ("x2" before "x10", "X3" before "x10").
bool naturallyBefore(const juce::String& a, const juce::String& b);

// Sorts files by full path in natural order without regard to case. Paths that compare equal that
// way (differing only in letter case) keep their order.
void sortNaturally(juce::Array<juce::File>& files);

// Text of a name read from a file: UTF-8 when the bytes are valid UTF-8, else each byte as a Latin-1
// character.
juce::String textFromFileBytes(const std::string& bytes);
