#pragma once

#include <map>
#include <string>
#include <vector>

// One run of the headless host in a child process.
struct HostRun
{
    int exitCode = -1;
    bool timedOut = false;
    std::string output;
    std::string errors;
    std::map<std::string, std::string> values; // the "key: value" lines of the output

    // The value of a key, or "<missing key>" so that a failed comparison shows what was absent.
    std::string operator[](const std::string& key) const;
};

// Runs the host with the given arguments, HOME set to `home` and the further environment entries
// given ("NAME=value"); gives up after `timeoutSeconds`. The host runs headless unless `onDisplay`
// keeps this process's DISPLAY for it. The host runs in a process group of its own, which is ended
// with it: no process it started outlives the call.
HostRun runHost(const std::vector<std::string>& arguments, const std::string& home,
                const std::vector<std::string>& environment = {}, int timeoutSeconds = 120,
                bool onDisplay = false);
