#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The engine keeps names as the bytes its files hold. Any thread.

// Each byte as one Latin-1 character.
inline juce::String latin1Text(const std::string& bytes)
{
    juce::String text;
    text.preallocateBytes(bytes.size() * 2);
    for (const char byte : bytes)
        text += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte)));
    return text;
}

// The bytes decoded as UTF-8 (invalid sequences as the framework decodes them).
inline juce::String utf8Text(const std::string& bytes)
{
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}
