/*
 * Text helpers shared by the instrument scan and the missing-sample search: splitting folder
 * lists, comparing and sorting paths in case-blind natural order, and turning raw name bytes into
 * text.
 */
#include "plugin/NaturalOrder.h"

#include <algorithm>

juce::StringArray splitFolderList(const juce::String& folderList)
{
    juce::StringArray tokens;
    tokens.addTokens(folderList, ";", "\"");
    juce::StringArray folders;
    for (const auto& token : tokens)
    {
        const auto trimmed = token.trim();
        if (trimmed.isNotEmpty())
            folders.add(trimmed.unquoted());
    }
    return folders;
}

bool naturallyBefore(const juce::String& a, const juce::String& b)
{
    return a.compareNatural(b, false) < 0;
}

void sortNaturally(juce::Array<juce::File>& files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const juce::File& a, const juce::File& b)
                     { return naturallyBefore(a.getFullPathName(), b.getFullPathName()); });
}

juce::String textFromFileBytes(const std::string& bytes)
{
    if (juce::CharPointer_UTF8::isValidString(bytes.data(), static_cast<int>(bytes.size())))
        return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
    juce::String text;
    // A Latin-1 byte above 127 takes two bytes in UTF-8, hence the doubled reservation.
    text.preallocateBytes(bytes.size() * 2);
    for (const char byte : bytes)
        text += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte)));
    return text;
}
