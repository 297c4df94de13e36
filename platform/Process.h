#pragma once

#include <string>
#include <vector>

// POSIX builds only (the web browser's opener uses it there; see WebBrowser.h).
namespace platform
{

// Any thread. Starts `program` (looked up in PATH when it holds no '/') with `arguments` handed over
// exactly as they stand: no shell sees them. The program runs detached from this process: its standard
// streams go to the null device, it inherits no other open file, and it never remains as a zombie of
// ours. False when the program is not found or cannot be started.
bool startDetachedProcess(const std::string& program, const std::vector<std::string>& arguments);

} // namespace platform
