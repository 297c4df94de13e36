#pragma once

#include <string>

namespace platform
{

// Any thread. Hands `address` (UTF-8) to the desktop's web browser as one argument that no shell
// interprets: on Linux xdg-open started with an argument list, on Windows the shell's "open" verb.
// The caller decides which addresses may be opened. False when nothing could be started.
bool openInWebBrowser(const std::string& address);

} // namespace platform
