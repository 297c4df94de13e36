#include "ModulePath.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform
{

std::string modulePathContaining(const void* codeAddress)
{
    Dl_info info {};
    if (::dladdr(codeAddress, &info) == 0 || info.dli_fname == nullptr)
        return {};

    std::string path = info.dli_fname;
    if (path.empty() || path.front() == '/')
        return path;

    // A module found through a relative path: make it absolute once, here, rather than letting
    // callers resolve it against whatever the working directory is later.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string absolute = resolved;
    std::free(resolved);
    return absolute;
}

std::string pluginFileForModule(const std::string& modulePath)
{
    // .../X.vst3/Contents/<arch>/X.so: three separators from the end lead to the bundle.
    const auto binarySlash = modulePath.rfind('/');
    if (binarySlash == std::string::npos || binarySlash == 0)
        return modulePath;
    const auto archSlash = modulePath.rfind('/', binarySlash - 1);
    if (archSlash == std::string::npos || archSlash == 0)
        return modulePath;
    const auto contentsSlash = modulePath.rfind('/', archSlash - 1);
    if (contentsSlash == std::string::npos)
        return modulePath;

    if (modulePath.compare(contentsSlash + 1, archSlash - contentsSlash - 1, "Contents") != 0)
        return modulePath;

    const std::string bundle = modulePath.substr(0, contentsSlash);
    const std::string suffix = ".vst3";
    if (bundle.size() <= suffix.size() || bundle.compare(bundle.size() - suffix.size(), suffix.size(), suffix) != 0)
        return modulePath;
    return bundle;
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;

    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/')
        return result->pw_dir;
    return {};
}

} // namespace platform
