#pragma once

#include <string>

namespace platform
{

// Any thread. Full path of the loaded module (shared library or executable) that contains the given
// code address; empty when it cannot be found.
std::string modulePathContaining(const void* codeAddress);

// Any thread. The plug-in file a module path stands for: a VST3 module inside a bundle
// ("D/X.vst3/Contents/<arch>/X.so") stands for the bundle "D/X.vst3"; any other path for itself.
// Windows paths may use either separator.
std::string pluginFileForModule(const std::string& modulePath);

// Any thread. The user's home folder, empty when unknown. Linux: $HOME when set and absolute, else
// the password database entry. Windows: the user's profile folder from the shell.
std::string homeFolder();

#if defined(_WIN32)
// Any thread. The user's roaming application-data folder, where applications keep their settings
// (JUCE's too); empty when unknown.
std::string applicationDataFolder();
#endif

} // namespace platform
