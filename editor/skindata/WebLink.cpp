/*
 * Checks web addresses from instrument files and opens only the accepted ones. open runs isSafe
 * first, then hands the address to the launcher set for testing if there is one, otherwise to the
 * platform browser call. The test launcher is a function-local static, so it is created on first
 * use and lasts for the program's life.
 */
#include "editor/skindata/WebLink.h"

#include "platform/WebBrowser.h"

namespace webLink
{
namespace
{
constexpr int maxLength = 2048;

// Printable ASCII but for blanks, quotes and what a shell would expand, join or redirect.
bool isAllowedCharacter(juce::juce_wchar c)
{
    return c > 0x20 && c < 0x7f && juce::String("\"'`$;&|<>()\\{}[]!*^").indexOfChar(c) < 0;
}

Launcher& testLauncher()
{
    static Launcher launcher;
    return launcher;
}
} // namespace

bool isSafe(const juce::String& address)
{
    if (address.length() > maxLength)
        return false;
    juce::String rest;
    if (address.startsWithIgnoreCase("http://"))
        rest = address.substring(7);
    else if (address.startsWithIgnoreCase("https://"))
        rest = address.substring(8);
    else
        return false;
    // The host is what follows the scheme, up to the first /, ? or #. An address that is only the
    // scheme, or that has a / straight after it, has an empty host and is refused.
    const auto host = rest.upToFirstOccurrenceOf("/", false, false)
                          .upToFirstOccurrenceOf("?", false, false)
                          .upToFirstOccurrenceOf("#", false, false);
    if (host.isEmpty())
        return false;
    // Every character of the whole address, scheme included, must pass isAllowedCharacter, so a
    // single blank or non-ASCII character refuses it.
    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (!isAllowedCharacter(*p))
            return false;
    return true;
}

bool open(const juce::String& address)
{
    if (!isSafe(address))
        return false;
    if (testLauncher())
        return testLauncher()(address);
    return platform::openInWebBrowser(address.toStdString());
}

void setLauncherForTesting(Launcher launcher)
{
    testLauncher() = std::move(launcher);
}
} // namespace webLink
