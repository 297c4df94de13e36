/*
 * Starts xdg-open detached, passing the address as its sole argument.
 */
#include "WebBrowser.h"

#include "Process.h"

namespace platform
{

bool openInWebBrowser(const std::string& address)
{
    return startDetachedProcess("xdg-open", {address});
}

} // namespace platform
