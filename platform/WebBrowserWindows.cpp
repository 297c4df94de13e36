/*
 * Opens the address through the shell's "open" verb after converting it to UTF-16.
 */
#include "WebBrowser.h"

#include "WideText.h"

#include <windows.h>

#include <shellapi.h>

namespace platform
{

bool openInWebBrowser(const std::string& address)
{
    const auto wide = toWide(address);
    // Text that is not valid UTF-8 fails here, before the shell is called.
    if (!wide)
        return false;
    // Values above 32 mean success.
    const auto result = ::ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW returns an HINSTANCE, which is cast to an integer for the comparison.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace platform
