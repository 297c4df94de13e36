#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Web addresses that instrument files bring (the layout's website, a button's text code) are opened in
// the user's browser only when they are plain http or https addresses, handed over as one argument that
// no shell interprets (platform/WebBrowser.h). Message thread.
namespace webLink
{
// True for an absolute http:// or https:// address with a host, made of printable ASCII without
// blanks, quotes or the characters a shell treats specially.
bool isSafe(const juce::String& address);

// Opens a safe address in the browser. False when the address is refused or no browser could be
// started.
bool open(const juce::String& address);

// Tests: replaces the browser start for every later open (an empty function restores it).
using Launcher = std::function<bool(const juce::String& address)>;
void setLauncherForTesting(Launcher launcher);
} // namespace webLink
